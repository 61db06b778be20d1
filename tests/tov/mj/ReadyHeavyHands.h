#pragma once

// Hands of the kind real play holds, which random draws almost never are:
// each starts complete (groups and a pair, seven pairs or the thirteen
// orphans, some holding a kind four times) and loses or swaps a tile or
// two, so that about half of them are ready or complete. The shanten tests
// compare the counter's paths on them and the shanten benchmark times them.

#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace qvtest {

class ReadyHeavyHands {
public:
    static constexpr int kKinds = 34;

    explicit ReadyHeavyHands(std::uint32_t seed)
        : m_random(seed)
    {
    }

    // A hand of `size` tiles (1 to 14): size / 3 groups are needed.
    tov::mj::Tiles next(std::size_t size)
    {
        m_counts.fill(0);
        m_kinds.clear();
        const int groups = static_cast<int>(size / 3);
        const int form = below(10);
        if (size >= 13 && form == 0) {
            makeSevenPairs();
        } else if (size >= 13 && form == 1) {
            makeThirteenOrphans();
        } else {
            makeGroupsAndPair(groups);
        }
        // Complete at 3g + 2 (fourteen for the special forms): take tiles
        // away down to the size, then swap some for tiles from elsewhere.
        while (m_kinds.size() > size) {
            removeAt(static_cast<std::size_t>(below(static_cast<int>(m_kinds.size()))));
        }
        const int swaps = size % 3 == 2 ? pick({ 25, 30, 45 }) : pick({ 40, 60 });
        for (int i = 0; i < swaps && !m_kinds.empty(); ++i) {
            removeAt(static_cast<std::size_t>(below(static_cast<int>(m_kinds.size()))));
            add(anyKindWithRoom(), 1);
        }
        while (m_kinds.size() < size) {
            add(anyKindWithRoom(), 1);
        }
        std::shuffle(m_kinds.begin(), m_kinds.end(), m_random);
        tov::mj::Tiles hand;
        bool redTaken[3] = {};
        for (int kind : m_kinds) {
            // Now and then a five is the red one, which counts as the plain.
            const bool five = kind < 27 && kind % 9 == 4;
            const bool red = five && !redTaken[kind / 9] && below(3) == 0;
            if (red) {
                redTaken[kind / 9] = true;
            }
            hand.add(tov::mj::kindRecord(kind, red));
        }
        return hand;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // An index drawn with the given percentages.
    int pick(std::initializer_list<int> shares)
    {
        int roll = below(100);
        int i = 0;
        for (int share : shares) {
            if (roll < share) {
                return i;
            }
            roll -= share;
            ++i;
        }
        return i - 1;
    }

    bool room(int kind, int n) const { return m_counts[static_cast<std::size_t>(kind)] + n <= 4; }

    void add(int kind, int n)
    {
        for (int i = 0; i < n; ++i) {
            ++m_counts[static_cast<std::size_t>(kind)];
            m_kinds.push_back(kind);
        }
    }

    void removeAt(std::size_t i)
    {
        --m_counts[static_cast<std::size_t>(m_kinds[i])];
        m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(i));
    }

    int anyKindWithRoom()
    {
        for (;;) {
            const int kind = below(kKinds);
            if (room(kind, 1)) {
                return kind;
            }
        }
    }

    void makeGroupsAndPair(int groups)
    {
        // One hand in five holds a kind four times: a triplet and a run through it.
        int placed = 0;
        if (groups >= 2 && below(5) == 0) {
            const int suit = below(3);
            const int start = below(7);
            const int held = suit * 9 + start + below(3);
            add(held, 3);
            add(suit * 9 + start, 1);
            add(suit * 9 + start + 1, 1);
            add(suit * 9 + start + 2, 1);
            placed = 2;
        }
        while (placed < groups) {
            if (below(5) < 2) {
                const int kind = below(kKinds);
                if (room(kind, 3)) {
                    add(kind, 3);
                    ++placed;
                }
            } else {
                const int first = below(3) * 9 + below(7);
                if (room(first, 1) && room(first + 1, 1) && room(first + 2, 1)) {
                    add(first, 1);
                    add(first + 1, 1);
                    add(first + 2, 1);
                    ++placed;
                }
            }
        }
        for (;;) {
            const int kind = below(kKinds);
            if (room(kind, 2)) {
                add(kind, 2);
                return;
            }
        }
    }

    void makeSevenPairs()
    {
        // Now and then one kind twice over, which seven pairs counts once.
        const int pairs = below(5) == 0 ? 6 : 7;
        std::vector<int> kinds(kKinds);
        for (int k = 0; k < kKinds; ++k) {
            kinds[static_cast<std::size_t>(k)] = k;
        }
        std::shuffle(kinds.begin(), kinds.end(), m_random);
        for (int i = 0; i < pairs; ++i) {
            add(kinds[static_cast<std::size_t>(i)], 2);
        }
        if (pairs == 6) {
            add(kinds[0], 2);
        }
    }

    void makeThirteenOrphans()
    {
        static constexpr std::array<int, 13> kOrphans { 0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33 };
        for (int kind : kOrphans) {
            add(kind, 1);
        }
        add(kOrphans[static_cast<std::size_t>(below(13))], 1);
    }

    std::mt19937 m_random;
    std::array<int, kKinds> m_counts {};
    std::vector<int> m_kinds;
};

} // namespace qvtest
