#include "tov/mj/SuitShapes.h"

// The tables are built before main in every program that counts, so debug
// and sanitizer builds optimise this file too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tov::mj {

namespace {

constexpr int kFields = 5; // groups 0..kMaxGroups per pair block
constexpr SuitShapes::Entry kNothing = 1; // no tiles: no groups, no shapes, no pair

// While building, each field takes a 6-bit slot of a 64-bit word, so that the
// top bit of a slot can catch a carry and ten fields change in a few steps.
using Wide = std::uint64_t;
constexpr int kSlot = 6;
constexpr Wide kLow = 0x041041041041041ull; // bit 0 of each of the ten slots
constexpr Wide kHigh = kLow << (kSlot - 1);
constexpr Wide kWideNothing = 1;
constexpr Wide kBlockSlots = (Wide { 1 } << (kSlot * kFields)) - 1;
// Slots of groups 0..3 in both blocks: those that can take one more group.
constexpr Wide kBelowMaxGroups
    = ((Wide { 1 } << (kSlot * (kFields - 1))) - 1) * ((Wide { 1 } << (kSlot * kFields)) + 1);

Wide slotMax(Wide a, Wide b)
{
    const Wide aAtLeastB = (((a | kHigh) - b) & kHigh) >> (kSlot - 1);
    const Wide keepA = aAtLeastB * ((Wide { 1 } << kSlot) - 1);
    return (a & keepA) | (b & ~keepA);
}

Wide withGroup(Wide e)
{
    return (e & kBelowMaxGroups) << kSlot;
}

// One more partial shape in every possible field, capped.
Wide withShape(Wide e)
{
    const Wide possible = ((e + kLow * 31) & kHigh) >> (kSlot - 1);
    e += possible;
    const Wide over = ((e + kLow * (32 - (SuitShapes::kMaxShapes + 2))) & kHigh) >> (kSlot - 1);
    return e - over;
}

Wide withPair(Wide e)
{
    return (e & kBlockSlots) << (kSlot * kFields);
}

SuitShapes::Entry narrow(Wide e)
{
    SuitShapes::Entry out = 0;
    for (int f = 0; f < 2 * kFields; ++f) {
        out |= static_cast<SuitShapes::Entry>((e >> (kSlot * f)) & 7u) << (3 * f);
    }
    return out;
}

// One suit's fields unpacked; -1 is impossible.
struct Fields {
    std::array<std::array<int, kFields>, 2> shapes;
};

Fields unpack(SuitShapes::Entry e)
{
    Fields out {};
    for (int pair = 0; pair < 2; ++pair) {
        for (int g = 0; g < kFields; ++g) {
            out.shapes[pair][g] = SuitShapes::shapes(e, pair, g);
        }
    }
    return out;
}

// The best of every way to share the groups, shapes and the one pair between
// two sets of suits.
Fields combine(const Fields& a, const Fields& b)
{
    Fields out {};
    for (auto& block : out.shapes) {
        block.fill(-1);
    }
    for (int pa = 0; pa < 2; ++pa) {
        for (int pb = 0; pa + pb < 2; ++pb) {
            for (int ga = 0; ga < kFields; ++ga) {
                int x = a.shapes[pa][ga];
                if (x < 0) {
                    continue;
                }
                for (int gb = 0; ga + gb < kFields; ++gb) {
                    int y = b.shapes[pb][gb];
                    if (y >= 0) {
                        int& o = out.shapes[pa + pb][ga + gb];
                        o = std::max(o, std::min(x + y, SuitShapes::kMaxShapes));
                    }
                }
            }
        }
    }
    return out;
}

SuitShapes::Entry pack(const Fields& f)
{
    SuitShapes::Entry out = 0;
    for (int pair = 0; pair < 2; ++pair) {
        for (int g = 0; g < kFields; ++g) {
            out |= static_cast<std::uint32_t>(f.shapes[pair][g] + 1) << (3 * (pair * kFields + g));
        }
    }
    return out;
}

// Numbers distinct entries in the order first given, keeping them in `entries`.
class EntryNumbering {
public:
    explicit EntryNumbering(std::vector<SuitShapes::Entry>& entries)
        : m_entries(entries)
    {
        for (std::size_t shape = 0; shape < entries.size(); ++shape) {
            place(entries[shape], static_cast<SuitShapes::Shape>(shape));
        }
    }

    SuitShapes::Shape number(SuitShapes::Entry e)
    {
        std::size_t at = slotOf(e);
        while (m_slots[at].entry != 0) {
            if (m_slots[at].entry == e) {
                return m_slots[at].shape;
            }
            at = (at + 1) % kSlots;
        }
        // The joins always give the same few hundred entries; a table this
        // full would mean the tables were built wrong.
        if (m_entries.size() >= kSlots / 2) {
            std::abort();
        }
        const auto shape = static_cast<SuitShapes::Shape>(m_entries.size());
        m_entries.push_back(e);
        m_slots[at] = { e, shape };
        return shape;
    }

private:
    // Far more slots than the few hundred entries; no entry is 0 (every suit
    // can leave all its tiles alone), so 0 marks a free slot.
    static constexpr std::size_t kSlots = 4096;
    struct Slot {
        SuitShapes::Entry entry = 0;
        SuitShapes::Shape shape = 0;
    };

    static std::size_t slotOf(SuitShapes::Entry e) { return (e * 2654435761u >> 20) % kSlots; }

    void place(SuitShapes::Entry e, SuitShapes::Shape shape)
    {
        std::size_t at = slotOf(e);
        while (m_slots[at].entry != 0) {
            at = (at + 1) % kSlots;
        }
        m_slots[at] = { e, shape };
    }

    std::vector<SuitShapes::Entry>& m_entries;
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
};

} // namespace

SuitShapes::SuitShapes()
{
    // ways[i][r]: count vectors of numbers i..8 summing to r.
    std::array<std::array<std::uint32_t, kMaxSuitTiles + 1>, kNumbers + 1> ways {};
    ways[kNumbers][0] = 1;
    for (int i = kNumbers - 1; i >= 0; --i) {
        for (int r = 0; r <= kMaxSuitTiles; ++r) {
            for (int c = 0; c <= std::min(r, kMaxCopies); ++c) {
                ways[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)]
                    += ways[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(r - c)];
            }
        }
    }
    for (int s = 0; s <= kMaxSuitTiles; ++s) {
        m_offsets[static_cast<std::size_t>(s + 1)]
            = m_offsets[static_cast<std::size_t>(s)] + ways[0][static_cast<std::size_t>(s)];
    }
    for (int i = 0; i < kNumbers; ++i) {
        for (int r = 0; r <= kMaxSuitTiles; ++r) {
            std::uint32_t before = 0;
            for (int c = 0; c <= kMaxCopies; ++c) {
                m_ranks[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]
                    = before;
                if (c <= r) {
                    before += ways[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(r - c)];
                }
            }
        }
    }
    buildKeyRanks();
    buildNumbers();
    buildHonours();
    buildJoins();
}

void SuitShapes::buildKeyRanks()
{
    // Each half's rank steps are those `numbers` adds up one number at a time.
    const auto rank = [&](int i, int left, int c) {
        return m_ranks[static_cast<std::size_t>(i)][static_cast<std::size_t>(left)]
                      [static_cast<std::size_t>(c)];
    };
    for (std::uint32_t low = 0; low < 625; ++low) {
        const int c[4] = { static_cast<int>(low % 5), static_cast<int>(low / 5 % 5),
            static_cast<int>(low / 25 % 5), static_cast<int>(low / 125) };
        for (int tiles = 0; tiles <= kMaxSuitTiles; ++tiles) {
            std::uint32_t sum = 0;
            int left = tiles;
            for (int i = 0; i < 4 && left >= 0; ++i) {
                if (c[i] > left) {
                    left = -1;
                    break;
                }
                sum += rank(i, left, c[i]);
                left -= c[i];
            }
            m_lowRanks[tiles * kKeyTile + low]
                = m_offsets[static_cast<std::size_t>(tiles)] + (left < 0 ? 0 : sum);
        }
    }
    for (std::uint32_t high = 0; high < 3125; ++high) {
        int c[5] = {};
        int left = 0;
        for (std::uint32_t i = 0, rest = high; i < 5; ++i, rest /= 5) {
            c[i] = static_cast<int>(rest % 5);
            left += c[i];
        }
        std::uint32_t sum = 0;
        if (left <= kMaxSuitTiles) {
            for (int i = 0; i < 4; ++i) {
                sum += rank(static_cast<int>(kLowNumbers) + i, left, c[i]);
                left -= c[i];
            }
        }
        m_highRanks[high] = sum;
    }
}

namespace {

// Fills the wide entries of every count vector. Plain arrays and no lambdas:
// the build runs before main in every program, sanitizer builds included.
class NumberBuilder {
public:
    NumberBuilder(const std::uint32_t* offsets, const std::uint32_t* ranks, Wide* wide)
        : m_offsets(offsets)
        , m_ranks(ranks)
        , m_wide(wide)
    {
    }

    // Every vector of a sum is filled after all smaller sums, which hold
    // everything its lowest tile's choices leave behind.
    void run()
    {
        for (int sum = 0; sum <= SuitShapes::kMaxSuitTiles; ++sum) {
            walk(0, sum);
        }
    }

private:
    static constexpr int kNumbers = SuitShapes::kNumbers;
    static constexpr int kLefts = SuitShapes::kMaxSuitTiles + 1;
    static constexpr int kCounts = SuitShapes::kMaxCopies + 1;

    std::uint32_t step(int i, int left, int n) const
    {
        return i + 1 < kNumbers ? m_ranks[(i * kLefts + left) * kCounts + n] : 0u;
    }

    // Every vector of counts 0..4 over the numbers from i with this sum.
    void walk(int i, int left)
    {
        if (i == kNumbers - 1) {
            if (left <= SuitShapes::kMaxCopies) {
                m_c[i] = left;
                fill();
            }
            return;
        }
        for (int n = 0; n <= left && n <= SuitShapes::kMaxCopies; ++n) {
            m_c[i] = n;
            walk(i + 1, left - n);
        }
    }

    // The entry left when d0, d1, d2 tiles leave the lowest three numbers.
    // Those are the only numbers a choice touches, so the rank steps of the
    // numbers above them are the vector's own.
    Wide lookup(int d0, int d1, int d2) const
    {
        const int taken[3] = { d0, d1, d2 };
        int later = d0 + d1 + d2;
        std::uint32_t index = m_offsets[m_suffix[m_low] - later] + m_above[m_low + 3];
        for (int j = 0; j < 3 && m_low + j < kNumbers; ++j) {
            const int i = m_low + j;
            index += step(i, m_suffix[i] - later, m_c[i] - taken[j]);
            later -= taken[j];
        }
        return m_wide[index];
    }

    // The lowest tile stays alone, or is the lowest of a triplet, a
    // sequence, the pair or a partial shape.
    void fill()
    {
        for (int i = kNumbers - 1; i >= 0; --i) {
            m_suffix[i] = m_suffix[i + 1] + m_c[i];
            m_above[i] = m_above[i + 1] + step(i, m_suffix[i], m_c[i]);
        }
        const std::uint32_t self = m_offsets[m_suffix[0]] + m_above[0];
        m_low = 0;
        while (m_low < kNumbers && m_c[m_low] == 0) {
            ++m_low;
        }
        if (m_low == kNumbers) {
            m_wide[self] = kWideNothing;
            return;
        }
        const int here = m_c[m_low];
        Wide best = lookup(1, 0, 0);
        if (here >= 3) {
            best = slotMax(best, withGroup(lookup(3, 0, 0)));
        }
        if (here >= 2) {
            const Wide rest = lookup(2, 0, 0);
            best = slotMax(best, slotMax(withPair(rest), withShape(rest)));
        }
        const bool next = m_low + 1 < kNumbers && m_c[m_low + 1] > 0;
        const bool gap = m_low + 2 < kNumbers && m_c[m_low + 2] > 0;
        if (next) {
            best = slotMax(best, withShape(lookup(1, 1, 0)));
        }
        if (next && gap) {
            best = slotMax(best, withGroup(lookup(1, 1, 1)));
        }
        if (gap) {
            best = slotMax(best, withShape(lookup(1, 0, 1)));
        }
        m_wide[self] = best;
    }

    const std::uint32_t* m_offsets;
    const std::uint32_t* m_ranks;
    Wide* m_wide;
    int m_c[kNumbers] = {};
    int m_suffix[kNumbers + 3] = {};
    std::uint32_t m_above[kNumbers + 3] = {};
    int m_low = 0;
};

} // namespace

void SuitShapes::buildNumbers()
{
    std::vector<Wide> wide(m_numberShapes.size());
    NumberBuilder(m_offsets.data(), &m_ranks[0][0][0], wide.data()).run();
    EntryNumbering numbering(m_entries);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        m_numberShapes[i] = static_cast<std::uint8_t>(numbering.number(narrow(wide[i])));
    }
    m_numberShapeCount = m_entries.size();
    // The suit tables always give the same entries, 149 of them; more would
    // not fit the byte per count vector.
    if (m_numberShapeCount > 256) {
        std::abort();
    }
}

void SuitShapes::buildHonours()
{
    // One honour kind held n times: alone, a triplet, the pair or a pair shape.
    std::array<Wide, kMaxCopies + 1> kind {};
    kind[0] = kWideNothing;
    for (std::size_t n = 1; n <= kMaxCopies; ++n) {
        Wide best = kind[n - 1];
        if (n >= 3) {
            best = slotMax(best, withGroup(kind[n - 3]));
        }
        if (n >= 2) {
            best = slotMax(best, slotMax(withPair(kind[n - 2]), withShape(kind[n - 2])));
        }
        kind[n] = best;
    }
    for (int two = 0; two <= kHonours; ++two) {
        for (int three = 0; two + three <= kHonours; ++three) {
            for (int four = 0; two + three + four <= kHonours; ++four) {
                Fields all = unpack(kNothing);
                for (int i = 0; i < two; ++i) {
                    all = combine(all, unpack(narrow(kind[2])));
                }
                for (int i = 0; i < three; ++i) {
                    all = combine(all, unpack(narrow(kind[3])));
                }
                for (int i = 0; i < four; ++i) {
                    all = combine(all, unpack(narrow(kind[4])));
                }
                m_honours[honourKey(two + three + four, three + four, four)] = pack(all);
            }
        }
    }
}

void SuitShapes::buildJoins()
{
    EntryNumbering numbering(m_entries);
    for (int two = 0; two <= kHonours; ++two) {
        for (int three = 0; two + three <= kHonours; ++three) {
            for (int four = 0; two + three + four <= kHonours; ++four) {
                const std::uint32_t key = honourKey(two + three + four, three + four, four);
                m_honourShapes[key] = numbering.number(m_honours[key]);
            }
        }
    }
    // Every shape met is joined with every number suit, the new ones it
    // gives included, until no join gives a new one; row by row, so the rows
    // come out in shape order.
    for (std::size_t shape = 0; shape < m_entries.size(); ++shape) {
        const Fields suits = unpack(m_entries[shape]);
        for (std::size_t numbers = 0; numbers < m_numberShapeCount; ++numbers) {
            const Entry both = pack(combine(suits, unpack(m_entries[numbers])));
            m_joined.push_back(numbering.number(both));
        }
    }
    // Each count comes from the field-by-field join itself, so both agree.
    const int anyTiles[1] = { kMaxSuitTiles };
    for (const Entry e : m_entries) {
        std::uint32_t counts = 0;
        for (int groups = 0; groups <= kMaxGroups; ++groups) {
            const auto biased = static_cast<std::uint32_t>(regularCount(&e, anyTiles, 1, groups) + 1);
            counts |= biased << (kCountBits * groups);
        }
        m_counts.push_back(counts);
    }
}

int SuitShapes::regularCount(const Entry* entries, const int* tiles, int n, int groupsNeeded)
{
    // Impossible fields hold a negative value that stays negative through a
    // few sums; only groups up to those needed are ever read, and only as
    // many as the suits so far can hold.
    constexpr int kImpossible = -64;
    const int top = std::min(groupsNeeded, kMaxGroups);
    int none[kFields] = { 0, kImpossible, kImpossible, kImpossible, kImpossible };
    int paired[kFields] = { kImpossible, kImpossible, kImpossible, kImpossible, kImpossible };
    int reach = 0;
    for (int i = 0; i < n; ++i) {
        const Entry e = entries[i];
        if (e == kNothing) {
            continue;
        }
        const int suitReach = std::min(tiles[i] / 3, top);
        int suitNone[kFields];
        int suitPaired[kFields];
        for (int g = 0; g <= suitReach; ++g) {
            const int x = static_cast<int>((e >> (3 * g)) & 7u);
            const int y = static_cast<int>((e >> (3 * (kFields + g))) & 7u);
            suitNone[g] = x == 0 ? kImpossible : x - 1;
            suitPaired[g] = y == 0 ? kImpossible : y - 1;
        }
        const int nextReach = std::min(reach + suitReach, top);
        // Highest group count first, so that each field is read before it
        // is overwritten.
        for (int g = nextReach; g >= 0; --g) {
            int bestNone = kImpossible;
            int bestPaired = kImpossible;
            const int last = std::min(g, reach);
            for (int a = std::max(0, g - suitReach); a <= last; ++a) {
                bestNone = std::max(bestNone, none[a] + suitNone[g - a]);
                bestPaired = std::max(
                    bestPaired, std::max(paired[a] + suitNone[g - a], none[a] + suitPaired[g - a]));
            }
            none[g] = bestNone < 0 ? kImpossible : std::min(bestNone, kMaxShapes);
            paired[g] = bestPaired < 0 ? kImpossible : std::min(bestPaired, kMaxShapes);
        }
        reach = nextReach;
    }
    int best = 1 << 20;
    for (int g = 0; g <= reach; ++g) {
        const int open = groupsNeeded - g;
        if (none[g] >= 0) {
            best = std::min(best, 2 * open - std::min(none[g], open));
        }
        if (paired[g] >= 0) {
            best = std::min(best, 2 * open - std::min(paired[g], open) - 1);
        }
    }
    return best;
}

} // namespace tov::mj
