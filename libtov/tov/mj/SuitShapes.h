#pragma once

// What the tiles of one suit can make, read from a table instead of a search:
// for a suit's per-number counts, the most two-tile partial shapes it holds
// beside each number of complete groups, with and without the pair, over every
// way of cutting its tiles (any tile may also stay alone). A hand's regular
// count follows from its suits' entries; a suit is complete when its entry
// says every tile can go into groups (and the pair).
//
// The tables cover what one hand of up to fourteen tiles can hold: counts of 0
// to 4 per number and at most 14 tiles per suit. They are built once, on first
// use or ahead of it (Shanten::buildTables), in about 25 ms (thread-safe),
// and take about 0.6 MB of read-only memory.
//
// Joining the entries of several suits, as `regularCount` does field by
// field, only ever gives a few hundred distinct entries. Each is numbered (a
// Shape), so that a hand joins its suits by table look-ups instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov::mj {

class SuitShapes {
public:
    static constexpr int kNumbers = 9;
    static constexpr int kHonours = 7;
    static constexpr int kMaxCopies = 4;
    static constexpr int kMaxSuitTiles = 14;
    // Groups and partial shapes past four never lower the count of a hand of
    // up to fourteen tiles (it needs at most four groups), so both are capped.
    static constexpr int kMaxGroups = 4;
    static constexpr int kMaxShapes = 4;

    // Ten 3-bit fields, one per (pair 0 or 1, groups 0..4) at bit
    // 3 * (pair * 5 + groups): 0 when the suit cannot hold that many groups
    // (and the pair), else the most partial shapes beside them plus one.
    using Entry = std::uint32_t;

    // An entry by its number among the distinct ones.
    using Shape = std::uint16_t;

    static const SuitShapes& instance()
    {
        static const SuitShapes shapes;
        return shapes;
    }

    // The entry of one number suit; every count 0..kMaxCopies and their sum
    // `tiles` at most kMaxSuitTiles (the caller checks both).
    Entry numbers(const std::uint8_t* counts, int tiles) const
    {
        return m_entries[m_numberShapes[numberIndex(counts, tiles)]];
    }
    // A number suit's counts (same limits) as an index: the vectors of fewer
    // tiles come first, so those of at most t tiles are the indices below
    // `numberIndexEnd(t)`.
    std::uint32_t numberIndex(const std::uint8_t* counts, int tiles) const
    {
        std::uint32_t index = m_offsets[static_cast<std::size_t>(tiles)];
        int left = tiles;
        for (int i = 0; i + 1 < kNumbers; ++i) {
            index += m_ranks[static_cast<std::size_t>(i)][static_cast<std::size_t>(left)][counts[i]];
            left -= counts[i];
        }
        return index;
    }
    std::uint32_t numberIndexEnd(int tiles) const { return m_offsets[static_cast<std::size_t>(tiles + 1)]; }
    // A number suit's counts as one key: the sum over its tiles of
    // kKeySteps[number - 1], so that reading a hand builds it tile by tile.
    // Numbers 1-4 form a base-5 number in bits 0-9, the suit's tile count
    // sits in bits 10-13 and numbers 5-9 form a base-5 number from bit 16.
    static constexpr std::uint32_t kLowNumbers = 4;
    static constexpr std::uint32_t kKeyTile = 1u << 10;
    static constexpr std::array<std::uint32_t, kNumbers> kKeySteps { 1 + kKeyTile, 5 + kKeyTile,
        25 + kKeyTile, 125 + kKeyTile, (1u << 16) + kKeyTile, (5u << 16) + kKeyTile, (25u << 16) + kKeyTile,
        (125u << 16) + kKeyTile, (625u << 16) + kKeyTile };
    // The same entry as `numbers` for the counts of this key (same limits).
    Entry numbersByKey(std::uint32_t key) const { return m_entries[numberShape(key)]; }
    // The shape of the entry `numbersByKey` gives (same limits).
    Shape numberShape(std::uint32_t key) const { return m_numberShapes[numberIndexByKey(key)]; }
    // The same index as `numberIndex` for the counts of this key (same limits).
    std::uint32_t numberIndexByKey(std::uint32_t key) const
    {
        return m_lowRanks[key & (kLowKeys - 1)] + m_highRanks[key >> 16];
    }
    // The entry of the honours, which only the copies held of each kind
    // decide: `key` sums kHonourKeys over the seven honour counts, which
    // makes it the kinds held at least twice, plus 8 times those held at
    // least three times, plus 64 times those held four times (`honourKey`).
    Entry honours(std::uint32_t key) const { return m_honours[key]; }
    static constexpr std::array<std::uint32_t, kMaxCopies + 1> kHonourKeys { 0, 0, 1, 1 + 8, 1 + 8 + 64 };
    static constexpr std::uint32_t honourKey(int twice, int thrice, int fourTimes)
    {
        return static_cast<std::uint32_t>(twice + 8 * thrice + 64 * fourTimes);
    }
    // The shape of the entry `honours` gives, for a key of seven honour counts.
    Shape honourShape(std::uint32_t key) const { return m_honourShapes[key]; }

    // The shape of a set of suits joined with one number suit of shape `numbers`.
    Shape joined(Shape suits, Shape numbers) const
    {
        return m_joined[static_cast<std::size_t>(suits) * m_numberShapeCount + numbers];
    }
    // `regularCount` over the entries of the suits joined in `suits`, for
    // `groupsNeeded` at most kMaxGroups.
    int regularCount(Shape suits, int groupsNeeded) const
    {
        return static_cast<int>((m_counts[suits] >> (kCountBits * groupsNeeded)) & kCountMask) - 1;
    }
    Entry entry(Shape shape) const { return m_entries[shape]; }
    std::size_t shapeCount() const { return m_entries.size(); }
    std::size_t numberShapeCount() const { return m_numberShapeCount; }

    // -1 when impossible, else the most partial shapes (capped).
    static int shapes(Entry e, int pair, int groups)
    {
        return static_cast<int>((e >> (3 * (pair * 5 + groups))) & 7u) - 1;
    }
    // Every tile of the suit goes into `tiles` / 3 groups, and the pair when
    // two are left over.
    static bool isComplete(Entry e, int tiles)
    {
        int rest = tiles % 3;
        return rest != 1 && shapes(e, rest == 2 ? 1 : 0, tiles / 3) >= 0;
    }

    // The regular count of a hand needing `groupsNeeded` (at most kMaxGroups)
    // groups whose suits hold these entries and these many tiles: the lowest
    // 2 * open - min(shapes, open) - pair, open = groupsNeeded - groups.
    static int regularCount(const Entry* entries, const int* tiles, int n, int groupsNeeded);

private:
    SuitShapes();
    void buildNumbers();
    void buildHonours();
    void buildKeyRanks();
    void buildJoins();

    // Each groups-needed count's regular count plus one, 4 bits each.
    static constexpr int kCountBits = 4;
    static constexpr std::uint32_t kCountMask = (1u << kCountBits) - 1;

    // Vectors of the last numbers with a given sum are ranked together, so an
    // index is the offset of its sum plus one rank step per number.
    std::array<std::uint32_t, kMaxSuitTiles + 2> m_offsets {};
    std::array<std::array<std::array<std::uint32_t, kMaxCopies + 1>, kMaxSuitTiles + 1>, kNumbers> m_ranks {};
    // By key half: the offset of the suit size plus the rank steps of
    // numbers 1-4, and those of 5-8 (whose remaining sum the last five
    // numbers fix).
    static constexpr std::uint32_t kLowKeys = 16 * kKeyTile;
    std::array<std::uint32_t, kLowKeys> m_lowRanks {};
    std::array<std::uint32_t, 3125> m_highRanks {};
    // Number suits take the first shapes, few enough for a byte.
    std::array<std::uint8_t, 405350> m_numberShapes {};
    std::array<Entry, 8 * 8 * 8> m_honours {};
    std::array<Shape, 8 * 8 * 8> m_honourShapes {};
    std::size_t m_numberShapeCount = 0;
    std::vector<Entry> m_entries;
    // Row per shape, column per number suit shape.
    std::vector<Shape> m_joined;
    // Per shape: the regular counts for groups needed 0..kMaxGroups.
    std::vector<std::uint32_t> m_counts;
};

} // namespace tov::mj
