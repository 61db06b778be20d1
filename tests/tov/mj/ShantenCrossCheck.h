#pragma once

// What the evaluator's cross-checks share: a plain exhaustive reference that
// tries every way of cutting a hand into groups, pairs, partial shapes and
// lone tiles (not only the readings the division visits), walls to deal
// random hands from, and the comparison of the plain evaluator's fast paths
// with the full enumeration that a derived evaluator walks.

#include "ReadyHeavyHands.h"
#include "ScriptedSeat.h"

#include "tov/mj/Shanten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qvtest::shanten {

using namespace tov::mj;

constexpr int kKinds = 34;
using Counts = std::array<int, kKinds>;

inline Counts kindCounts(const Tiles& tiles)
{
    Counts counts {};
    for (const Tile* t : tiles) {
        ++counts[static_cast<std::size_t>(t->suit() * 9 + t->number() - 1)];
    }
    return counts;
}

class RegularReference {
public:
    RegularReference(Counts counts, int groupsNeeded)
        : m_counts(counts)
        , m_groups(groupsNeeded)
    {
    }

    int run()
    {
        search(0, 0, 0, 0);
        return m_best;
    }

private:
    // The lowest remaining tile either stays alone or is the lowest tile of
    // one block; every cut of the hand is reached exactly this way.
    void search(int k, int groups, int partials, int pair)
    {
        while (k < kKinds && m_counts[k] == 0) {
            ++k;
        }
        if (k == kKinds) {
            int open = m_groups - groups;
            m_best = std::min(m_best, 2 * open - std::min(partials, open) - pair);
            return;
        }
        bool number = k < 27;
        int n = k % 9;
        --m_counts[k];
        search(k, groups, partials, pair);
        if (m_counts[k] >= 2) {
            m_counts[k] -= 2;
            search(k, groups + 1, partials, pair);
            m_counts[k] += 2;
        }
        if (m_counts[k] >= 1) {
            --m_counts[k];
            if (pair == 0) {
                search(k, groups, partials, 1);
            }
            search(k, groups, partials + 1, pair);
            ++m_counts[k];
        }
        if (number && n <= 6 && m_counts[k + 1] > 0 && m_counts[k + 2] > 0) {
            --m_counts[k + 1];
            --m_counts[k + 2];
            search(k, groups + 1, partials, pair);
            ++m_counts[k + 1];
            ++m_counts[k + 2];
        }
        if (number && n <= 7 && m_counts[k + 1] > 0) {
            --m_counts[k + 1];
            search(k, groups, partials + 1, pair);
            ++m_counts[k + 1];
        }
        if (number && n <= 6 && m_counts[k + 2] > 0) {
            --m_counts[k + 2];
            search(k, groups, partials + 1, pair);
            ++m_counts[k + 2];
        }
        ++m_counts[k];
    }

    Counts m_counts;
    int m_groups;
    int m_best = 1 << 20;
};

inline int sevenPairsReference(const Counts& counts)
{
    int pairs = 0, kinds = 0;
    for (int c : counts) {
        pairs += c >= 2 ? 1 : 0;
        kinds += c >= 1 ? 1 : 0;
    }
    return 6 - pairs + std::max(0, 7 - kinds);
}

inline int thirteenOrphansReference(const Counts& counts)
{
    static const int orphans[] = { 0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33 };
    int distinct = 0;
    bool doubled = false;
    for (int k : orphans) {
        distinct += counts[k] > 0 ? 1 : 0;
        doubled = doubled || counts[k] > 1;
    }
    return 13 - distinct - (doubled ? 1 : 0);
}

inline int reference(const Tiles& hand, bool concealed)
{
    Counts counts = kindCounts(hand.plainCopy());
    int best = RegularReference(counts, static_cast<int>(hand.size() / 3)).run();
    if (concealed) {
        best = std::min({ best, sevenPairsReference(counts), thirteenOrphansReference(counts) });
    }
    return best;
}

// Walls that make ordinary hands, hands of one suit with honours, and hands of
// one suit alone (where groups overlap the most).
struct Wall {
    Tiles tiles;
    int hands; // dense walls cost the exhaustive reference the most
};

inline std::vector<Wall> walls()
{
    Config rules;
    rules.setRedFives(1, 5);
    Tiles full;
    rules.makeWall(full);
    Tiles suitAndHonours, oneSuit;
    for (const Tile* t : full) {
        if (t->suit() == Tile::kCharacters || t->isHonor()) {
            suitAndHonours.add(t);
        }
        if (t->suit() == Tile::kBamboo) {
            oneSuit.add(t);
        }
    }
    return { { full, 700 }, { suitAndHonours, 700 }, { oneSuit, 300 } };
}

inline Tiles deal(const Tiles& wall, std::size_t size, std::mt19937& random)
{
    std::vector<const Tile*> tiles(wall.begin(), wall.end());
    std::shuffle(tiles.begin(), tiles.end(), random);
    Tiles hand;
    for (std::size_t i = 0; i < size; ++i) {
        hand.add(tiles[i]);
    }
    return hand;
}

// Any derived evaluator walks every division; the plain one skips those that
// cannot matter.
class EveryDivision : public Shanten {
public:
    using Shanten::Shanten;
};

// Each check below deals `scale` times its whole set of random hands from a
// fixed seed (the release-only slow tests run scale 1) and stops at the first
// mismatch; what it returns shows that the rare paths were reached.
inline int handsOf(const Wall& wall, double scale)
{
    return static_cast<int>(scale * wall.hands);
}

inline bool failed()
{
    return ::testing::Test::HasFailure();
}

// Concealed thirteen- and fourteen-tile hands against the reference; gives
// the number of ready or complete hands.
inline int checkConcealedHands(std::uint32_t seed, double scale)
{
    std::mt19937 random(seed);
    ScriptedSeat seat;
    Shanten evaluator(seat);
    int ready = 0;
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 13u, 14u }) {
            for (int i = 0; i < handsOf(wall, scale); ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                int expected = reference(hand, true);
                EXPECT_EQ(evaluator.count(hand), expected) << hand.toString();
                if (failed()) {
                    return ready;
                }
                ready += expected <= 0 ? 1 : 0;
            }
        }
    }
    return ready;
}

// Every riichi discard of a ready fourteen-tile hand leaves a ready hand;
// gives the number of discards checked.
inline int checkRiichiDiscards(std::uint32_t seed, double scale)
{
    std::mt19937 random(seed);
    ScriptedSeat seat;
    Shanten evaluator(seat);
    int listed = 0;
    for (const Wall& wall : walls()) {
        for (int i = 0; i < handsOf(wall, scale); ++i) {
            Tiles hand = deal(wall.tiles, 14, random);
            if (evaluator.count(hand) > 0) {
                EXPECT_TRUE(evaluator.riichiDiscards().empty()) << hand.toString();
                if (failed()) {
                    return listed;
                }
                continue;
            }
            for (const Tile* discard : evaluator.riichiDiscards()) {
                Tiles rest(hand);
                EXPECT_NE(rest.remove(discard), nullptr) << hand.toString();
                EXPECT_EQ(reference(rest, true), 0) << hand.toString() << " discarding " << discard->text();
                if (failed()) {
                    return listed;
                }
                ++listed;
            }
        }
    }
    return listed;
}

// The plain evaluator skips divisions that cannot matter to it; a derived one
// walks them all. Both must leave the same results behind; gives the number
// of hands compared.
inline int checkSkippingHopelessDivisions(std::uint32_t seed, double scale)
{
    std::mt19937 random(seed);
    ScriptedSeat seat;
    seat.rules.setTileCount(parseTile("5m"), 1); // some waits are dead
    Shanten plain(seat);
    EveryDivision every(seat);
    int hands = 0;
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 13u, 14u }) {
            for (int i = 0; i < 2 * handsOf(wall, scale); ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                ++hands;
                EXPECT_EQ(plain.count(hand), every.count(hand)) << hand.toString();
                EXPECT_EQ(plain.flags(), every.flags()) << hand.toString();
                EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString())
                    << hand.toString();
                EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << hand.toString();
                if (failed()) {
                    return hands;
                }
            }
        }
    }
    return hands;
}

// The plain evaluator skips the partial stage where the most partial shapes
// the unplaced tiles can hold leave every leaf above 0, and counts its set-up
// from per-kind counts; a derived evaluator walks every division through the
// full enumeration. Seats without and with a called group, hands from every
// wall (the one-suit wall holds kinds four times), results compared whole;
// scale 1 is three times each wall's hands per seat and size.
struct FastPathRun {
    int hands = 0;
    int fourOfAKind = 0; // hands holding a kind four times
    int ready = 0; // hands at ready or complete
};

inline FastPathRun compareFastPathsOnEverySeat(std::uint32_t seed, double scale)
{
    struct SeatCase {
        bool called;
        std::vector<std::size_t> sizes;
    };
    const SeatCase cases[] = {
        { false, { 13u, 14u } },
        { true, { 10u, 11u } },
    };
    std::mt19937 random(seed);
    FastPathRun run;
    for (const SeatCase& c : cases) {
        ScriptedSeat seat;
        seat.rules.setTileCount(parseTile("2p"), 2); // some waits are dead
        if (c.called) {
            seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
        }
        Shanten plain(seat);
        EveryDivision every(seat);
        for (const Wall& wall : walls()) {
            const int hands = 3 * handsOf(wall, scale);
            for (std::size_t size : c.sizes) {
                for (int i = 0; i < hands; ++i) {
                    Tiles hand = deal(wall.tiles, size, random);
                    const Counts counts = kindCounts(hand.plainCopy());
                    ++run.hands;
                    run.fourOfAKind += std::count(counts.begin(), counts.end(), 4) > 0 ? 1 : 0;
                    const int expected = every.count(hand);
                    run.ready += expected <= 0 ? 1 : 0;
                    EXPECT_EQ(plain.count(hand), expected) << hand.toString();
                    EXPECT_EQ(plain.flags(), every.flags()) << hand.toString();
                    EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString())
                        << hand.toString();
                    EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << hand.toString();
                    // The division is left as the enumeration leaves it.
                    EXPECT_EQ(plain.tiles().toString(), every.tiles().toString()) << hand.toString();
                    if (failed()) {
                        return run;
                    }
                }
            }
        }
    }
    return run;
}

// The plain evaluator reads a hand at or below ready from its per-kind
// counts; a derived one walks every division. Over hands built to be ready,
// complete or one tile away (ReadyHeavyHands), on a concealed seat, a seat
// with an open and one with a closed quad's worth of called tiles, and sizes
// down to one tile, each under the standard tile counts and under counts
// that make the hand's own copies kill many waits; results compared whole.
// Scale 1 is 1500 hands per seat, rule set and size.
struct ReadyRun {
    int hands = 0;
    int ready = 0; // at 0
    int complete = 0; // at -1
    int deadWait = 0; // at or below 0 without the live-wait flag
    int withDiscards = 0;
    int narrowedKanKinds = 0; // kinds held three times that the count dropped
    int fourOfAKind = 0;
    int sevenPairs = 0; // at or below 0 as seven pairs
    int thirteenOrphans = 0; // at or below 0 as thirteen orphans
};

inline std::ostream& operator<<(std::ostream& out, const ReadyRun& run)
{
    return out << run.hands << " hands, " << run.ready << " ready, " << run.complete << " complete, "
               << run.deadWait << " on dead waits, " << run.withDiscards << " with riichi discards, "
               << run.narrowedKanKinds << " with kan kinds dropped, " << run.fourOfAKind
               << " holding a kind four times, " << run.sevenPairs << " seven pairs, " << run.thirteenOrphans
               << " thirteen orphans";
}

inline ReadyRun compareReadyHands(std::uint32_t seed, double scale)
{
    struct SeatCase {
        const char* group; // called tiles, none for a concealed seat
        bool concealedGroup;
        std::vector<std::size_t> sizes;
    };
    const SeatCase cases[] = {
        { nullptr, false, { 13u, 14u } },
        { "7z7z7z", false, { 10u, 11u } },
        { "7z7z7z7z", true, { 10u, 11u } },
        { "6z6z6z", false, { 1u, 2u, 4u, 5u, 7u, 8u } },
    };
    ReadyHeavyHands maker(seed);
    ReadyRun run;
    const int hands = static_cast<int>(scale * 1500);
    for (const SeatCase& c : cases) {
        for (bool scarce : { false, true }) {
            ScriptedSeat seat;
            if (scarce) {
                for (const char* kind : { "2p", "5m", "9s", "1z", "4s", "7p" }) {
                    seat.rules.setTileCount(parseTile(kind), 2);
                }
                seat.rules.setTileCount(parseTile("3m"), 1);
            }
            if (c.group != nullptr) {
                if (c.concealedGroup) {
                    seat.groups.emplace_back(Tiles(c.group));
                } else {
                    seat.groups.emplace_back(Tiles(c.group), parseTile(c.group));
                }
            }
            Shanten plain(seat);
            EveryDivision every(seat);
            for (std::size_t size : c.sizes) {
                for (int i = 0; i < hands; ++i) {
                    const Tiles hand = maker.next(size);
                    const Counts counts = kindCounts(hand.plainCopy());
                    const int expected = every.count(hand);
                    EXPECT_EQ(plain.count(hand), expected) << hand.toString();
                    EXPECT_EQ(plain.flags(), every.flags()) << hand.toString();
                    EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString())
                        << hand.toString();
                    EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << hand.toString();
                    EXPECT_EQ(plain.tiles().toString(), every.tiles().toString()) << hand.toString();
                    if (failed()) {
                        return run;
                    }
                    ++run.hands;
                    run.fourOfAKind += std::count(counts.begin(), counts.end(), 4) > 0 ? 1 : 0;
                    if (expected > 0) {
                        continue;
                    }
                    run.ready += expected == 0 ? 1 : 0;
                    run.complete += expected < 0 ? 1 : 0;
                    run.deadWait += every.hasLiveWaitFlag() ? 0 : 1;
                    run.withDiscards += every.riichiDiscards().empty() ? 0 : 1;
                    const long thrice
                        = std::count_if(counts.begin(), counts.end(), [](int n) { return n >= 3; });
                    run.narrowedKanKinds += static_cast<long>(every.kanKinds().size()) < thrice ? 1 : 0;
                    if (every.isConcealedHand()) {
                        run.sevenPairs += sevenPairsReference(counts) <= 0 ? 1 : 0;
                        run.thirteenOrphans += thirteenOrphansReference(counts) <= 0 ? 1 : 0;
                    }
                }
            }
        }
    }
    return run;
}

} // namespace qvtest::shanten
