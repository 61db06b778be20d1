// The evaluator's minimum against a plain exhaustive reference, over random
// hands from a fixed seed. The reference tries every way of cutting the hand
// into groups, pairs, partial shapes and lone tiles (not only the readings the
// division visits), so a reading the division's pruning loses shows up here.

#include "tov/mj/Shanten.h"

#include "ScriptedSeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

using namespace tov::mj;
using qvtest::ScriptedSeat;

namespace {

constexpr int kKinds = 34;
using Counts = std::array<int, kKinds>;

Counts kindCounts(const Tiles& tiles)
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

int sevenPairsReference(const Counts& counts)
{
    int pairs = 0, kinds = 0;
    for (int c : counts) {
        pairs += c >= 2 ? 1 : 0;
        kinds += c >= 1 ? 1 : 0;
    }
    return 6 - pairs + std::max(0, 7 - kinds);
}

int thirteenOrphansReference(const Counts& counts)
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

int reference(const Tiles& hand, bool concealed)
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

std::vector<Wall> walls()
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

Tiles deal(const Tiles& wall, std::size_t size, std::mt19937& random)
{
    std::vector<const Tile*> tiles(wall.begin(), wall.end());
    std::shuffle(tiles.begin(), tiles.end(), random);
    Tiles hand;
    for (std::size_t i = 0; i < size; ++i) {
        hand.add(tiles[i]);
    }
    return hand;
}

} // namespace
TEST(ShantenCrossCheck, ConcealedHandsMatchTheReference)
{
    std::mt19937 random(20240607u);
    ScriptedSeat seat;
    Shanten evaluator(seat);
    int ready = 0;
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 13u, 14u }) {
            for (int i = 0; i < wall.hands; ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                int expected = reference(hand, true);
                ASSERT_EQ(evaluator.count(hand), expected) << hand.toString();
                ready += expected <= 0 ? 1 : 0;
            }
        }
    }
    // The one-suit walls make plenty of ready hands, so the ready paths ran.
    EXPECT_GT(ready, 200);
}

TEST(ShantenCrossCheck, OpenHandsMatchTheRegularReference)
{
    std::mt19937 random(977u);
    ScriptedSeat seat;
    seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
    Shanten evaluator(seat);
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 10u, 11u, 7u, 8u }) {
            for (int i = 0; i < 400; ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                ASSERT_EQ(evaluator.count(hand), reference(hand, false)) << hand.toString();
                EXPECT_TRUE(evaluator.riichiDiscards().empty());
            }
        }
    }
}

TEST(ShantenCrossCheck, RiichiDiscardsLeaveReadyHands)
{
    std::mt19937 random(31337u);
    ScriptedSeat seat;
    Shanten evaluator(seat);
    int listed = 0;
    for (const Wall& wall : walls()) {
        for (int i = 0; i < wall.hands; ++i) {
            Tiles hand = deal(wall.tiles, 14, random);
            if (evaluator.count(hand) > 0) {
                EXPECT_TRUE(evaluator.riichiDiscards().empty());
                continue;
            }
            for (const Tile* discard : evaluator.riichiDiscards()) {
                Tiles rest(hand);
                ASSERT_NE(rest.remove(discard), nullptr) << hand.toString();
                EXPECT_EQ(reference(rest, true), 0) << hand.toString() << " discarding " << discard->text();
                ++listed;
            }
        }
    }
    EXPECT_GT(listed, 100);
}

namespace {

// Any derived evaluator walks every division; the plain one skips those that
// cannot matter. Both must leave the same results behind.
class EveryDivision : public Shanten {
public:
    using Shanten::Shanten;
};

} // namespace

TEST(ShantenCrossCheck, SkippingHopelessDivisionsChangesNoResult)
{
    std::mt19937 random(4242u);
    ScriptedSeat seat;
    seat.rules.setTileCount(parseTile("5m"), 1); // some waits are dead
    Shanten plain(seat);
    EveryDivision every(seat);
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 13u, 14u }) {
            for (int i = 0; i < 2 * wall.hands; ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                ASSERT_EQ(plain.count(hand), every.count(hand)) << hand.toString();
                EXPECT_EQ(plain.flags(), every.flags()) << hand.toString();
                EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString())
                    << hand.toString();
                EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << hand.toString();
            }
        }
    }
}

// The plain evaluator skips the partial stage where the most partial shapes
// the unplaced tiles can hold leave every leaf above 0, and counts its set-up
// from per-kind counts; a derived evaluator walks every division through the
// full enumeration. Seats without and with a called group, hands from every
// wall (the one-suit wall holds kinds four times), results compared whole.
TEST(ShantenCrossCheck, FastPathsMatchTheFullEnumerationOnEverySeat)
{
    struct SeatCase {
        bool called;
        std::vector<std::size_t> sizes;
    };
    const SeatCase cases[] = {
        { false, { 13u, 14u } },
        { true, { 10u, 11u } },
    };
    std::mt19937 random(20261226u);
    int fourOfAKind = 0;
    int ready = 0;
    for (const SeatCase& c : cases) {
        ScriptedSeat seat;
        seat.rules.setTileCount(parseTile("2p"), 2); // some waits are dead
        if (c.called) {
            seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
        }
        Shanten plain(seat);
        EveryDivision every(seat);
        for (const Wall& wall : walls()) {
            for (std::size_t size : c.sizes) {
                for (int i = 0; i < 3 * wall.hands; ++i) {
                    Tiles hand = deal(wall.tiles, size, random);
                    const Counts counts = kindCounts(hand.plainCopy());
                    fourOfAKind += std::count(counts.begin(), counts.end(), 4) > 0 ? 1 : 0;
                    const int expected = every.count(hand);
                    ready += expected <= 0 ? 1 : 0;
                    ASSERT_EQ(plain.count(hand), expected) << hand.toString();
                    ASSERT_EQ(plain.flags(), every.flags()) << hand.toString();
                    ASSERT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString())
                        << hand.toString();
                    ASSERT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << hand.toString();
                    // The division is left as the enumeration leaves it.
                    ASSERT_EQ(plain.tiles().toString(), every.tiles().toString()) << hand.toString();
                }
            }
        }
    }
    EXPECT_GT(fourOfAKind, 300);
    EXPECT_GT(ready, 500);
}

// Hands the suit tables do not cover take the division as before; hands at
// the tables' edges take the tables. Either way the results are those of the
// full enumeration.
TEST(ShantenCrossCheck, HandsPastTheTablesMatchTheFullEnumeration)
{
    const char* hands[] = {
        "1m1m1m1m1m2m3m4m5m6m7m8m9m", // a kind five times
        "xx1m2m3m4p5p6p7s8s9s1z1z2z", // a hidden tile
        "xxxxxx1m1m1m9p1s4s7s1z3z5z",
        "1m2m3m4m5m6m7m8m9m1p2p3p4p5p6p", // fifteen tiles
        "1m1m1m2m2m2m3m3m3m4m4m4m5m5m5m6m6m6m", // eighteen
        "1s1s1s2s3s4s5s6s7s8s9s9s9s9s", // fourteen of one suit
        "2p2p2p2p3p3p3p3p4p4p4p4p5p5p", // four of a kind, one suit
        "1m9m1p9p1s9s1z2z3z4z5z6z7z7z", // thirteen orphans, complete
        "1m1m2m2m3m3m4p4p5p5p6s6s7z7z", // seven pairs, complete
        "5M5M5M7m8m9m2p3p4p7s8s1z1z", // red records only
        "", // nothing at all
    };
    ScriptedSeat seat;
    seat.rules.setRedFives(3, 5);
    Shanten plain(seat);
    EveryDivision every(seat);
    for (const char* text : hands) {
        const Tiles hand(text);
        ASSERT_EQ(plain.count(hand), every.count(hand)) << text;
        EXPECT_EQ(plain.flags(), every.flags()) << text;
        EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString()) << text;
        EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << text;
        EXPECT_EQ(plain.tiles().toString(), every.tiles().toString()) << text;
    }
}
