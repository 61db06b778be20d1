// The suit tables against a search that tries every way of cutting a suit's
// tiles into triplets, sequences, the pair, two-tile partial shapes and lone
// tiles, keeping the most shapes for each number of groups with and without
// the pair (shapes capped as the tables cap them).

#include "tov/mj/SuitShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

using tov::mj::SuitShapes;

namespace {

constexpr int kNumbers = SuitShapes::kNumbers;
// Most shapes per [pair][groups]; -1 where no cut reaches it.
using Best = std::array<std::array<int, SuitShapes::kMaxGroups + 1>, 2>;

class SuitSearch {
public:
    SuitSearch(std::array<int, kNumbers> counts, bool sequences)
        : m_counts(counts)
        , m_sequences(sequences)
    {
        for (auto& row : m_best) {
            row.fill(-1);
        }
    }

    Best run()
    {
        search(0, 0, 0, 0);
        return m_best;
    }

private:
    void search(int k, int groups, int shapes, int pair)
    {
        while (k < kNumbers && m_counts[k] == 0) {
            ++k;
        }
        if (k == kNumbers) {
            int& best = m_best[pair][std::min(groups, SuitShapes::kMaxGroups)];
            best = std::max(best, std::min(shapes, SuitShapes::kMaxShapes));
            return;
        }
        auto take = [&](int at, int n) { m_counts[at] -= n; };
        auto give = [&](int at, int n) { m_counts[at] += n; };
        take(k, 1);
        search(k, groups, shapes, pair); // alone
        if (m_counts[k] >= 2) {
            take(k, 2);
            search(k, groups + 1, shapes, pair);
            give(k, 2);
        }
        if (m_counts[k] >= 1) {
            take(k, 1);
            if (pair == 0) {
                search(k, groups, shapes, 1);
            }
            search(k, groups, shapes + 1, pair);
            give(k, 1);
        }
        if (m_sequences && k + 1 < kNumbers && m_counts[k + 1] > 0) {
            take(k + 1, 1);
            search(k, groups, shapes + 1, pair);
            if (k + 2 < kNumbers && m_counts[k + 2] > 0) {
                take(k + 2, 1);
                search(k, groups + 1, shapes, pair);
                give(k + 2, 1);
            }
            give(k + 1, 1);
        }
        if (m_sequences && k + 2 < kNumbers && m_counts[k + 2] > 0) {
            take(k + 2, 1);
            search(k, groups, shapes + 1, pair);
            give(k + 2, 1);
        }
        give(k, 1);
    }

    std::array<int, kNumbers> m_counts;
    bool m_sequences;
    Best m_best {};
};

std::string text(const std::array<int, kNumbers>& counts)
{
    std::string out;
    for (int c : counts) {
        out += static_cast<char>('0' + c);
    }
    return out;
}

void expectEntry(SuitShapes::Entry entry, const Best& expected, const std::string& what)
{
    for (int pair = 0; pair < 2; ++pair) {
        for (int groups = 0; groups <= SuitShapes::kMaxGroups; ++groups) {
            ASSERT_EQ(SuitShapes::shapes(entry, pair, groups), expected[pair][groups])
                << what << " pair " << pair << " groups " << groups;
        }
    }
}

void expectNumbers(const std::array<int, kNumbers>& counts)
{
    std::array<std::uint8_t, kNumbers> small {};
    int tiles = 0;
    for (int i = 0; i < kNumbers; ++i) {
        small[i] = static_cast<std::uint8_t>(counts[i]);
        tiles += counts[i];
    }
    const SuitShapes::Entry entry = SuitShapes::instance().numbers(small.data(), tiles);
    const Best expected = SuitSearch(counts, true).run();
    expectEntry(entry, expected, text(counts));
    // Complete: every tile in groups, and the pair when two are left over.
    const bool complete = tiles % 3 != 1 && expected[tiles % 3 == 2 ? 1 : 0][tiles / 3] >= 0;
    ASSERT_EQ(SuitShapes::isComplete(entry, tiles), complete) << text(counts);
}

} // namespace

TEST(SuitShapes, EverySuitOfUpToSevenTilesMatchesTheSearch)
{
    std::array<int, kNumbers> counts {};
    int checked = 0;
    // Odometer over counts 0..4, keeping sums of at most 7.
    for (;;) {
        int sum = 0;
        for (int c : counts) {
            sum += c;
        }
        if (sum <= 7) {
            expectNumbers(counts);
            ++checked;
            if (HasFatalFailure()) {
                return;
            }
        }
        int i = 0;
        while (i < kNumbers && ++counts[i] > SuitShapes::kMaxCopies) {
            counts[i++] = 0;
        }
        if (i == kNumbers) {
            break;
        }
    }
    EXPECT_EQ(checked, 10945); // vectors of nine counts 0..4 summing to at most 7
}

TEST(SuitShapes, LargeSuitsMatchTheSearch)
{
    // Random suits of 8 to 14 tiles, and the densest shapes by hand.
    std::mt19937 random(8675309u);
    for (int trial = 0; trial < 400; ++trial) {
        const int tiles = 8 + trial % 7;
        std::array<int, kNumbers> counts {};
        for (int placed = 0; placed < tiles;) {
            const auto at = static_cast<std::size_t>(random() % kNumbers);
            if (counts[at] < SuitShapes::kMaxCopies) {
                ++counts[at];
                ++placed;
            }
        }
        expectNumbers(counts);
        if (HasFatalFailure()) {
            return;
        }
    }
    for (const auto& counts : { std::array<int, kNumbers> { 3, 1, 1, 1, 1, 1, 1, 1, 3 },
             std::array<int, kNumbers> { 4, 4, 4, 2, 0, 0, 0, 0, 0 },
             std::array<int, kNumbers> { 0, 0, 0, 0, 2, 3, 3, 3, 3 },
             std::array<int, kNumbers> { 2, 2, 2, 2, 2, 2, 2, 0, 0 },
             std::array<int, kNumbers> { 1, 0, 1, 0, 1, 0, 1, 0, 1 } }) {
        expectNumbers(counts);
    }
}

TEST(SuitShapes, HonoursMatchTheSearchWithoutSequences)
{
    // The honours entry depends on how many kinds are held two, three and
    // four times; lone honours add nothing.
    std::mt19937 random(1234u);
    for (int trial = 0; trial < 300; ++trial) {
        std::array<int, kNumbers> counts {};
        std::uint32_t key = 0;
        int tiles = 0;
        for (int k = 0; k < SuitShapes::kHonours; ++k) {
            const int n = static_cast<int>(random() % 5);
            if (tiles + n > SuitShapes::kMaxSuitTiles) {
                continue;
            }
            // Honour kinds never join in sequences or number shapes.
            counts[k] = n;
            tiles += n;
            key += SuitShapes::kHonourKeys[static_cast<std::size_t>(n)];
        }
        const Best expected = SuitSearch(counts, false).run();
        expectEntry(SuitShapes::instance().honours(key), expected, text(counts));
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(SuitShapes, RegularCountCombinesSuits)
{
    // Hands as per-suit counts (three number suits, then the honours),
    // with the count the division gives them.
    struct Case {
        std::array<std::array<int, kNumbers>, 4> suits;
        int groupsNeeded;
        int expected;
    };
    const Case cases[] = {
        // 123m 456p 789s 11z 22z: ready on either honour pair.
        { { { { 1, 1, 1, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 1, 1, 1, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 1, 1, 1 },
              { 2, 2, 0, 0, 0, 0, 0 } } },
            4, 0 },
        // The same with a triplet for the second honour pair: complete.
        { { { { 1, 1, 1, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 1, 1, 1, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 1, 1, 1 },
              { 2, 3, 0, 0, 0, 0, 0 } } },
            4, -1 },
        // Thirteen lone tiles, none within two of another in a suit.
        { { { { 1, 0, 0, 1, 0, 0, 1, 0, 0 }, { 1, 0, 0, 1, 0, 0, 1, 0, 0 }, { 1, 0, 0, 1, 0, 0, 1, 0, 0 },
              { 1, 1, 1, 1, 0, 0, 0 } } },
            4, 8 },
        // Partial shapes beyond the groups still needed do not count.
        { { { { 1, 1, 0, 1, 1, 0, 1, 1, 0 }, { 1, 1, 0, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0 },
              { 2, 0, 0, 0, 0, 0, 0 } } },
            4, 3 },
    };
    const SuitShapes& shapes = SuitShapes::instance();
    for (const Case& c : cases) {
        std::array<SuitShapes::Entry, 4> entries {};
        std::array<int, 4> tiles {};
        for (std::size_t s = 0; s < 3; ++s) {
            std::array<std::uint8_t, kNumbers> small {};
            for (int i = 0; i < kNumbers; ++i) {
                small[i] = static_cast<std::uint8_t>(c.suits[s][i]);
                tiles[s] += c.suits[s][i];
            }
            entries[s] = shapes.numbers(small.data(), tiles[s]);
        }
        std::uint32_t key = 0;
        for (int k = 0; k < SuitShapes::kHonours; ++k) {
            key += SuitShapes::kHonourKeys[static_cast<std::size_t>(c.suits[3][k])];
            tiles[3] += c.suits[3][k];
        }
        entries[3] = shapes.honours(key);
        EXPECT_EQ(SuitShapes::regularCount(entries.data(), tiles.data(), 4, c.groupsNeeded), c.expected)
            << c.expected;
    }
}

TEST(SuitShapes, KeyedLookupMatchesTheCountedOneForEverySuit)
{
    // Every vector of nine counts 0..4 with at most kMaxSuitTiles tiles, its
    // key built tile by tile as a hand reader builds it.
    const SuitShapes& shapes = SuitShapes::instance();
    std::array<std::uint8_t, kNumbers> counts {};
    int checked = 0;
    for (;;) {
        int tiles = 0;
        std::uint32_t key = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            tiles += counts[i];
            key += counts[i] * SuitShapes::kKeySteps[i];
        }
        if (tiles <= SuitShapes::kMaxSuitTiles) {
            ASSERT_EQ(shapes.numbersByKey(key), shapes.numbers(counts.data(), tiles)) << key;
            ++checked;
        }
        std::size_t i = 0;
        while (i < counts.size() && counts[i] == SuitShapes::kMaxCopies) {
            counts[i++] = 0;
        }
        if (i == counts.size()) {
            break;
        }
        ++counts[i];
    }
    EXPECT_EQ(checked, 405350);
}

namespace {

// The field-by-field join, written out again: the most shapes (capped) over
// every way to share groups and the one pair between two entries.
Best joinFields(SuitShapes::Entry a, SuitShapes::Entry b)
{
    Best out;
    for (auto& row : out) {
        row.fill(-1);
    }
    for (int pa = 0; pa < 2; ++pa) {
        for (int pb = 0; pa + pb < 2; ++pb) {
            for (int ga = 0; ga <= SuitShapes::kMaxGroups; ++ga) {
                for (int gb = 0; ga + gb <= SuitShapes::kMaxGroups; ++gb) {
                    const int x = SuitShapes::shapes(a, pa, ga);
                    const int y = SuitShapes::shapes(b, pb, gb);
                    if (x >= 0 && y >= 0) {
                        int& o = out[pa + pb][ga + gb];
                        o = std::max(o, std::min(x + y, SuitShapes::kMaxShapes));
                    }
                }
            }
        }
    }
    return out;
}

} // namespace

TEST(SuitShapes, EveryJoinedShapeMatchesTheFieldByFieldJoin)
{
    const SuitShapes& shapes = SuitShapes::instance();
    ASSERT_LE(shapes.numberShapeCount(), 256u);
    const int anyTiles[2] = { SuitShapes::kMaxSuitTiles, SuitShapes::kMaxSuitTiles };
    for (std::size_t s = 0; s < shapes.shapeCount(); ++s) {
        const auto suits = static_cast<SuitShapes::Shape>(s);
        for (int groups = 0; groups <= SuitShapes::kMaxGroups; ++groups) {
            const SuitShapes::Entry e = shapes.entry(suits);
            ASSERT_EQ(shapes.regularCount(suits, groups), SuitShapes::regularCount(&e, anyTiles, 1, groups))
                << s << " groups " << groups;
        }
        for (std::size_t n = 0; n < shapes.numberShapeCount(); ++n) {
            const auto numbers = static_cast<SuitShapes::Shape>(n);
            const SuitShapes::Shape both = shapes.joined(suits, numbers);
            ASSERT_LT(both, shapes.shapeCount());
            const std::string what = std::to_string(s) + " with " + std::to_string(n);
            expectEntry(shapes.entry(both), joinFields(shapes.entry(suits), shapes.entry(numbers)), what);
            const SuitShapes::Entry pair[2] = { shapes.entry(suits), shapes.entry(numbers) };
            for (int groups = 0; groups <= SuitShapes::kMaxGroups; ++groups) {
                ASSERT_EQ(
                    shapes.regularCount(both, groups), SuitShapes::regularCount(pair, anyTiles, 2, groups))
                    << what << " groups " << groups;
            }
        }
    }
}

TEST(SuitShapes, JoinedCountMatchesTheFieldByFieldCountOnRandomHands)
{
    // Hands of 0 to 14 tiles drawn from four copies of every kind, each
    // counted for every groups-needed count through both paths.
    const SuitShapes& shapes = SuitShapes::instance();
    std::vector<int> tilesOfWall;
    for (int k = 0; k < 34; ++k) {
        tilesOfWall.insert(tilesOfWall.end(), 4, k);
    }
    std::mt19937 random(4242u);
    for (int trial = 0; trial < 100000; ++trial) {
        const auto size = static_cast<std::size_t>(trial % 15);
        // A partial shuffle: the first `size` tiles are a random draw.
        for (std::size_t i = 0; i < size; ++i) {
            std::swap(tilesOfWall[i], tilesOfWall[i + random() % (tilesOfWall.size() - i)]);
        }
        std::array<std::uint8_t, 34> counts {};
        for (std::size_t i = 0; i < size; ++i) {
            ++counts[static_cast<std::size_t>(tilesOfWall[i])];
        }
        std::array<SuitShapes::Entry, 4> entries {};
        std::array<int, 4> tiles {};
        std::uint32_t honourKey = 0;
        for (std::size_t h = 0; h < SuitShapes::kHonours; ++h) {
            honourKey += SuitShapes::kHonourKeys[counts[27 + h]];
            tiles[3] += counts[27 + h];
        }
        entries[3] = shapes.honours(honourKey);
        SuitShapes::Shape suits = shapes.honourShape(honourKey);
        for (std::size_t s = 0; s < 3; ++s) {
            std::uint32_t key = 0;
            for (std::size_t i = 0; i < kNumbers; ++i) {
                key += counts[s * kNumbers + i] * SuitShapes::kKeySteps[i];
                tiles[s] += counts[s * kNumbers + i];
            }
            entries[s] = shapes.numbersByKey(key);
            suits = shapes.joined(suits, shapes.numberShape(key));
        }
        for (int groups = 0; groups <= SuitShapes::kMaxGroups; ++groups) {
            ASSERT_EQ(shapes.regularCount(suits, groups),
                SuitShapes::regularCount(entries.data(), tiles.data(), 4, groups))
                << "trial " << trial << " groups " << groups;
        }
    }
}

TEST(SuitShapes, EveryHonourHandHasOneKeyAndShape)
{
    // Every vector of seven honour counts 0..4 with at most kMaxSuitTiles
    // tiles: the key summed kind by kind is the one the kinds held at least
    // two, three and four times give; its entry is the search's for the
    // first vector of each key, and its shape's entry is that entry.
    const SuitShapes& shapes = SuitShapes::instance();
    std::array<int, kNumbers> counts {};
    std::array<bool, 512> searched {};
    int checked = 0;
    for (;;) {
        int tiles = 0;
        std::uint32_t key = 0;
        std::array<int, SuitShapes::kMaxCopies + 1> atLeast {};
        for (int k = 0; k < SuitShapes::kHonours; ++k) {
            const int n = counts[static_cast<std::size_t>(k)];
            tiles += n;
            key += SuitShapes::kHonourKeys[static_cast<std::size_t>(n)];
            for (int c = 1; c <= n; ++c) {
                ++atLeast[static_cast<std::size_t>(c)];
            }
        }
        if (tiles <= SuitShapes::kMaxSuitTiles) {
            ASSERT_EQ(SuitShapes::honourKey(atLeast[2], atLeast[3], atLeast[4]), key) << text(counts);
            ASSERT_LT(key, searched.size());
            ASSERT_EQ(shapes.entry(shapes.honourShape(key)), shapes.honours(key)) << text(counts);
            if (!searched[key]) {
                searched[key] = true;
                expectEntry(shapes.honours(key), SuitSearch(counts, false).run(), text(counts));
                if (HasFatalFailure()) {
                    return;
                }
            }
            ++checked;
        }
        int k = 0;
        while (k < SuitShapes::kHonours && ++counts[static_cast<std::size_t>(k)] > SuitShapes::kMaxCopies) {
            counts[static_cast<std::size_t>(k++)] = 0;
        }
        if (k == SuitShapes::kHonours) {
            break;
        }
    }
    EXPECT_EQ(checked, 43130); // vectors of seven counts 0..4 summing to at most 14
}
