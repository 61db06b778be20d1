#include "tov/mj/Shanten.h"

#include "tov/mj/ClearArray.h"
#include "tov/mj/ReadyWaits.h"
#include "tov/mj/SuitShapes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tov::mj {

namespace {

const Tiles& orphanKinds()
{
    static const Tiles kinds("1m9m1p9p1s9s1z2z3z4z5z6z7z");
    return kinds;
}

constexpr int kTableKinds = Tile::kFaceKinds;
constexpr std::size_t kTableHand = 14;
constexpr std::array<int, 13> kOrphanKinds { 0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33 };

// A hand the suit tables cover, as per-kind counts.
constexpr std::uint64_t kOrphanMask = [] {
    std::uint64_t mask = 0;
    for (int k : kOrphanKinds) {
        mask |= std::uint64_t { 1 } << k;
    }
    return mask;
}();
// What one tile of each kind adds to the keys of the three number suits
// (SuitShapes::kKeySteps), one lane per suit; the honours and the kinds the
// tables do not cover add nothing.
alignas(16) constexpr std::array<std::array<std::uint32_t, 4>, 48> kKindKeySteps = [] {
    std::array<std::array<std::uint32_t, 4>, 48> steps {};
    for (std::size_t k = 0; k < 3 * SuitShapes::kNumbers; ++k) {
        steps[k][k / SuitShapes::kNumbers] = SuitShapes::kKeySteps[k % SuitShapes::kNumbers];
    }
    return steps;
}();

// The bits set, without relying on a processor instruction the build may
// not assume: by table for the seven honour kinds, else bit by bit.
constexpr std::array<std::uint8_t, 128> kHonourBitCounts = [] {
    std::array<std::uint8_t, 128> counts {};
    for (std::size_t bits = 0; bits < counts.size(); ++bits) {
        counts[bits] = static_cast<std::uint8_t>(std::popcount(bits));
    }
    return counts;
}();
constexpr int honourBitCount(std::uint64_t kinds)
{
    return kHonourBitCounts[(kinds >> (Tile::kHonors * SuitShapes::kNumbers)) & 127];
}
constexpr int bitCount(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// A hand the suit tables cover, as per-kind counts, with the kinds held at
// least once, twice and three times as bit sets.
struct HandCounts {
    // Every kind a tile record can have, padded to whole 16-byte blocks, so
    // that the bit sets come from a few byte compares.
    static constexpr std::size_t kCountBytes = 48;
    static_assert(Tile::kKindCount <= static_cast<int>(kCountBytes));

    // Set by a successful `read`, and only read after one.
    alignas(16) std::array<std::uint8_t, kCountBytes> kinds;
    alignas(16) std::array<std::uint32_t, 4> suitKeys;
    int tiles = 0;
    std::uint32_t honourKey = 0;
    std::uint64_t present = 0;
    std::uint64_t twice = 0;
    std::uint64_t thrice = 0;
    // Kinds held as their plain record at least once.
    std::uint64_t plainHeld = 0;

    // False for what the tables do not cover: more than fourteen tiles, a
    // kind five times, a hidden or missing tile.
    bool read(const Tiles& hand)
    {
        if (hand.size() > kTableHand) {
            return false;
        }
        clearArray(kinds);
#if defined(__SSE2__)
        __m128i keys = _mm_setzero_si128();
        std::uint64_t plain = 0;
        for (const Tile* t : hand) {
            if (t == nullptr) {
                return false;
            }
            const auto k = static_cast<std::size_t>(t->kind());
            ++kinds[k];
            plain |= std::uint64_t { !t->isRed() } << k;
            keys = _mm_add_epi32(
                keys, _mm_load_si128(reinterpret_cast<const __m128i*>(kKindKeySteps[k].data())));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(suitKeys.data()), keys);
#else
        clearArray(suitKeys);
        std::uint64_t plain = 0;
        for (const Tile* t : hand) {
            if (t == nullptr) {
                return false;
            }
            const auto k = static_cast<std::size_t>(t->kind());
            ++kinds[k];
            plain |= std::uint64_t { !t->isRed() } << k;
            for (std::size_t s = 0; s < suitKeys.size(); ++s) {
                suitKeys[s] += kKindKeySteps[k][s];
            }
        }
#endif
        const Masks masks = countMasks(kinds);
        // Kinds past the tables (the hidden one) and a fifth copy are not covered.
        if ((masks.once >> kTableKinds) != 0 || masks.fifthCopy) {
            return false;
        }
        present = masks.once;
        twice = masks.twice;
        thrice = masks.thrice;
        plainHeld = plain;
        honourKey = SuitShapes::honourKey(
            honourBitCount(masks.twice), honourBitCount(masks.thrice), honourBitCount(masks.fourTimes));
        tiles = static_cast<int>(hand.size());
        return true;
    }

    // The kinds held at least once, twice, three and four times, and
    // whether any is held more often.
    struct Masks {
        std::uint64_t once = 0;
        std::uint64_t twice = 0;
        std::uint64_t thrice = 0;
        std::uint64_t fourTimes = 0;
        bool fifthCopy = false;
    };
    static Masks countMasks(const std::array<std::uint8_t, kCountBytes>& counts)
    {
        Masks masks;
#if defined(__SSE2__)
        static_assert(kCountBytes == 48, "three blocks");
        const auto block = [&](std::size_t b) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(counts.data() + 16 * b));
        };
        const __m128i low = block(0);
        const __m128i middle = block(1);
        const __m128i high = block(2);
        const auto atLeast = [&](int n) {
            const __m128i below = _mm_set1_epi8(static_cast<char>(n - 1));
            const auto bits = [&](__m128i c) {
                return static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(c, below))));
            };
            return bits(low) | bits(middle) << 16 | bits(high) << 32;
        };
        masks.once = atLeast(1);
        masks.twice = atLeast(2);
        masks.thrice = atLeast(3);
        masks.fourTimes = atLeast(4);
        // Any fifth copy shows in the largest count.
        const __m128i most = _mm_max_epu8(low, _mm_max_epu8(middle, high));
        const __m128i fourCopies = _mm_set1_epi8(static_cast<char>(SuitShapes::kMaxCopies));
        masks.fifthCopy = _mm_movemask_epi8(_mm_cmpgt_epi8(most, fourCopies)) != 0;
#else
        for (std::size_t k = 0; k < kCountBytes; ++k) {
            masks.once |= static_cast<std::uint64_t>(counts[k] >= 1) << k;
            masks.twice |= static_cast<std::uint64_t>(counts[k] >= 2) << k;
            masks.thrice |= static_cast<std::uint64_t>(counts[k] >= 3) << k;
            masks.fourTimes |= static_cast<std::uint64_t>(counts[k] >= 4) << k;
            masks.fifthCopy = masks.fifthCopy || counts[k] > SuitShapes::kMaxCopies;
        }
#endif
        return masks;
    }

    // Seven pairs or thirteen orphans would count 0 or -1 (either may also
    // be above and still leave the hand at or below ready by the regular form).
    bool specialFormsAtMostReady() const
    {
        const int sevenPairs = (tiles - 1) / 2 - bitCount(twice) + std::max(0, 7 - bitCount(present));
        const int orphans = 13 - bitCount(present & kOrphanMask) - ((twice & kOrphanMask) != 0 ? 1 : 0);
        return sevenPairs <= 0 || orphans <= 0;
    }

    // The hand's minimum over the regular form and, when concealed, seven
    // pairs and thirteen orphans.
    int least(int groupsNeeded, bool concealed) const
    {
        return leastWith(regular(groupsNeeded), concealed);
    }
    // The regular form's minimum.
    int regular(int groupsNeeded) const
    {
        const SuitShapes& shapes = SuitShapes::instance();
        SuitShapes::Shape suits = shapes.honourShape(honourKey);
        for (std::size_t s = 0; s < 3; ++s) {
            suits = shapes.joined(suits, shapes.numberShape(suitKeys[s]));
        }
        return shapes.regularCount(suits, groupsNeeded);
    }
    // The minimum of the regular form's `best` and, when concealed, the
    // other two forms.
    int leastWith(int best, bool concealed) const
    {
        if (!concealed) {
            return best;
        }
        const int pairs = bitCount(twice);
        const int held = bitCount(present);
        const int sevenPairs = (tiles - 1) / 2 - pairs + std::max(0, 7 - held);
        const int found = bitCount(present & kOrphanMask);
        const bool doubled = (twice & kOrphanMask) != 0;
        const int orphans = 13 - found - (doubled ? 1 : 0);
        return std::min({ best, sevenPairs, orphans });
    }
};

// The kinds in `kinds`, in tile order, each as its plain record when
// `plainHeld` has it, else as its red one.
void addKindRecords(std::uint64_t kinds, std::uint64_t plainHeld, Tiles& out)
{
    for (; kinds != 0; kinds &= kinds - 1) {
        const int k = std::countr_zero(kinds);
        out.add(kindRecord(k, ((plainHeld >> k) & 1) == 0));
    }
}

// One way to cut a hand's per-kind counts into complete groups and a fixed
// number of leftover tiles: what a division at or below ready places.
// Left unset on construction, so that a pool of them costs nothing to make.
struct Cover {
    // Bit k: a triplet of kind k is placed.
    std::uint64_t triplets;
    // The highest first kind of a placed group, -1 with none placed: the
    // group stage only places groups from there on.
    int topFirst;
    int leftCount;
    std::array<std::uint8_t, 6> left;

    static Cover none()
    {
        Cover c;
        c.triplets = 0;
        c.topFirst = -1;
        c.leftCount = 0;
        return c;
    }
};

using CoverCounts = std::array<std::uint8_t, HandCounts::kCountBytes>;

// Groups never span two suits or two honour kinds, so each such region
// leaves over as many tiles as it holds, modulo 3.
constexpr int kRegions = 3 + Tile::kFaceKinds - 3 * SuitShapes::kNumbers;
constexpr std::array<std::uint8_t, Tile::kFaceKinds> kRegionOfKind = [] {
    std::array<std::uint8_t, Tile::kFaceKinds> regions {};
    for (int kind = 0; kind < Tile::kFaceKinds; ++kind) {
        regions[static_cast<std::size_t>(kind)] = static_cast<std::uint8_t>(kind < 3 * SuitShapes::kNumbers
                ? kind / SuitShapes::kNumbers
                : kind - 3 * SuitShapes::kNumbers + 3);
    }
    return regions;
}();
constexpr int regionOf(int kind)
{
    return kRegionOfKind[static_cast<std::size_t>(kind)];
}
// A region's tile count modulo 3, for counts up to a hand's fourteen.
constexpr std::array<std::uint8_t, kTableHand + 1> kModThree { 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2 };

// Covers kept for one count, in one pool: a region holds few enough tiles
// that a handful of covers is the rule; past the pool's end the count walks
// its divisions instead.
struct CoverPool {
    static constexpr int kCapacity = 160;
    std::array<Cover, kCapacity> list;
    int size = 0;
    bool overflow = false;
};

// Appends to the pool every cover of the kinds up to `last` that leaves
// exactly the given number of tiles over.
class RegionCoverSearch {
public:
    RegionCoverSearch(CoverCounts& counts, int last, CoverPool& out)
        : m_counts(counts)
        , m_last(last)
        , m_out(out)
        , m_cover(Cover::none())
    {
    }

    // The lowest kind left is either left over or the first tile of groups:
    // at most one triplet, the rest runs.
    void search(int kind, int spareLeft)
    {
        while (kind <= m_last && m_counts[static_cast<std::size_t>(kind)] == 0) {
            ++kind;
        }
        if (kind > m_last) {
            if (spareLeft == 0) {
                if (m_out.size == CoverPool::kCapacity) {
                    m_out.overflow = true;
                    return;
                }
                m_out.list[static_cast<std::size_t>(m_out.size++)] = m_cover;
            }
            return;
        }
        const auto at = static_cast<std::size_t>(kind);
        const int held = m_counts[at];
        const bool runs = kind < 3 * SuitShapes::kNumbers && kind % SuitShapes::kNumbers <= 6;
        const Cover before = m_cover;
        for (int spare = 0; spare <= std::min(held, spareLeft); ++spare) {
            for (int triplet = 0; triplet <= 1; ++triplet) {
                const int sequences = held - spare - 3 * triplet;
                if (sequences < 0) {
                    break;
                }
                if (sequences > 0
                    && (!runs || m_counts[at + 1] < sequences || m_counts[at + 2] < sequences)) {
                    continue;
                }
                for (int i = 0; i < spare; ++i) {
                    m_cover.left[static_cast<std::size_t>(m_cover.leftCount++)]
                        = static_cast<std::uint8_t>(kind);
                }
                if (triplet != 0) {
                    m_cover.triplets |= std::uint64_t { 1 } << kind;
                }
                if (triplet != 0 || sequences > 0) {
                    m_cover.topFirst = kind;
                }
                m_counts[at] = 0;
                m_counts[at + 1] = static_cast<std::uint8_t>(m_counts[at + 1] - sequences);
                m_counts[at + 2] = static_cast<std::uint8_t>(m_counts[at + 2] - sequences);
                search(kind + 1, spareLeft - spare);
                m_counts[at + 2] = static_cast<std::uint8_t>(m_counts[at + 2] + sequences);
                m_counts[at + 1] = static_cast<std::uint8_t>(m_counts[at + 1] + sequences);
                m_counts[at] = static_cast<std::uint8_t>(held);
                m_cover = before;
            }
        }
    }

private:
    CoverCounts& m_counts;
    int m_last;
    CoverPool& m_out;
    Cover m_cover;
};

// Every cover of one number suit's counts, for both numbers of tiles it
// can leave over (a suit leaves its count modulo 3 over, or three more),
// worked out once for every suit of up to kTiles tiles: a hand at or below
// ready reads its suits' covers from here instead of searching them (a
// larger suit is searched). A cover is packed in the suit's own numbers
// into a word and moved to the suit's kinds when read; a suit with a single
// cover keeps it in its slot, so that reading it touches one place. Built
// on first use, in about 10 ms, into about 1 MB; nine tiles is where
// the next size would cost three times the time and twice the memory for
// suits few hands hold.
class SuitCovers {
public:
    static constexpr int kTiles = 9;

    static const SuitCovers& instance()
    {
        static const SuitCovers covers;
        return covers;
    }

    // The covers of one suit's counts for one number left over: how many
    // (bits 0-7), the triplets every one of them places (from bit 8), and
    // from bit 20 the one cover itself or where the covers start.
    using Slot = std::uint64_t;

    // Where a suit's slots are, by its key (SuitShapes::kKeySteps): the
    // suit holds at most kTiles tiles.
    std::size_t place(std::uint32_t suitKey) const
    {
        return 2 * static_cast<std::size_t>(m_shapes.numberIndexByKey(suitKey));
    }
    // The slot of the suit at `place`, holding `tiles` tiles, leaving
    // `spare` tiles over; 0 when no cover can.
    Slot slot(std::size_t place, int tiles, int spare) const
    {
        if (spare % 3 != tiles % 3 || spare > tiles) {
            return 0;
        }
        return m_slots[place + (spare >= 3 ? 1 : 0)];
    }
    // Starts loading both slots of a suit, to be read a little later.
    void prefetch(std::size_t place) const { __builtin_prefetch(&m_slots[place]); }

    static int count(Slot slot) { return static_cast<int>(slot & 0xff); }
    static std::uint64_t triplets(Slot slot, int base)
    {
        return ((slot >> kTripletsAt) & kNumberMask) << base;
    }

    // Appends a slot's covers as covers of the kinds from `base` on.
    void append(Slot slot, int base, CoverPool& out) const
    {
        const int n = count(slot);
        if (n == 1) {
            add(slot >> kPayloadAt, base, out);
            return;
        }
        const auto first = static_cast<std::size_t>(slot >> kPayloadAt);
        for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i) {
            add(m_covers[i], base, out);
        }
    }

private:
    // A packed cover: triplets in bits 0-8, the highest first number plus
    // one in bits 9-12 (0: no group), the tiles left over in bits 13-15 and
    // those tiles' numbers from bit 16, four bits each.
    static constexpr std::uint64_t kNumberMask = (1u << SuitShapes::kNumbers) - 1;
    static constexpr int kTopAt = 9;
    static constexpr int kLeftCountAt = 13;
    static constexpr int kLeftAt = 16;
    static constexpr int kTripletsAt = 8;
    static constexpr int kPayloadAt = 20;

    static void add(std::uint64_t packed, int base, CoverPool& out)
    {
        if (out.size == CoverPool::kCapacity) {
            out.overflow = true;
            return;
        }
        Cover& c = out.list[static_cast<std::size_t>(out.size++)];
        c.triplets = (packed & kNumberMask) << base;
        const int top = static_cast<int>((packed >> kTopAt) & 15);
        c.topFirst = top == 0 ? -1 : top - 1 + base;
        c.leftCount = static_cast<int>((packed >> kLeftCountAt) & 7);
        for (std::size_t t = 0; t < 5; ++t) {
            c.left[t] = static_cast<std::uint8_t>(
                ((packed >> (kLeftAt + 4 * t)) & 15) + static_cast<std::uint64_t>(base));
        }
    }

    static std::uint64_t pack(const Cover& c)
    {
        std::uint64_t packed = c.triplets & kNumberMask;
        packed |= static_cast<std::uint64_t>(c.topFirst + 1) << kTopAt;
        packed |= static_cast<std::uint64_t>(c.leftCount) << kLeftCountAt;
        for (int t = 0; t < c.leftCount; ++t) {
            packed |= std::uint64_t { c.left[static_cast<std::size_t>(t)] } << (kLeftAt + 4 * t);
        }
        return packed;
    }

    SuitCovers()
        : m_shapes(SuitShapes::instance())
        , m_slots(2 * static_cast<std::size_t>(m_shapes.numberIndexEnd(kTiles)))
    {
        CoverCounts counts {};
        fill(counts, 0, 0);
    }

    // Every suit of up to kTiles tiles whose numbers below `number` are set.
    void fill(CoverCounts& counts, int number, int tiles)
    {
        if (number == SuitShapes::kNumbers) {
            for (int extra = 0; extra <= 1; ++extra) {
                const int spare = tiles % 3 + 3 * extra;
                CoverPool pool;
                if (spare <= tiles) {
                    RegionCoverSearch(counts, SuitShapes::kNumbers - 1, pool).search(0, spare);
                }
                std::uint64_t all = kNumberMask;
                for (int i = 0; i < pool.size; ++i) {
                    all &= pool.list[static_cast<std::size_t>(i)].triplets;
                }
                Slot slot = static_cast<std::uint64_t>(pool.size) | all << kTripletsAt;
                if (pool.size == 1) {
                    slot |= pack(pool.list[0]) << kPayloadAt;
                } else if (pool.size > 1) {
                    slot |= static_cast<std::uint64_t>(m_covers.size()) << kPayloadAt;
                    for (int i = 0; i < pool.size; ++i) {
                        m_covers.push_back(pack(pool.list[static_cast<std::size_t>(i)]));
                    }
                }
                const std::uint32_t index = m_shapes.numberIndex(counts.data(), tiles);
                m_slots[2 * static_cast<std::size_t>(index) + static_cast<std::size_t>(extra)] = slot;
            }
            return;
        }
        for (int held = 0; held <= SuitShapes::kMaxCopies && tiles + held <= kTiles; ++held) {
            counts[static_cast<std::size_t>(number)] = static_cast<std::uint8_t>(held);
            fill(counts, number + 1, tiles + held);
        }
        counts[static_cast<std::size_t>(number)] = 0;
    }

    const SuitShapes& m_shapes;
    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_covers;
};

constexpr int regionFirst(int region)
{
    return region < 3 ? region * SuitShapes::kNumbers : 3 * SuitShapes::kNumbers + region - 3;
}
constexpr int regionLast(int region)
{
    return region < 3 ? region * SuitShapes::kNumbers + SuitShapes::kNumbers - 1 : regionFirst(region);
}

// Every distinct cover of a hand's counts (kinds 0..33) that leaves a given
// number of tiles over, as one cover per region. A region leaves its count
// modulo 3 over, and one region may leave three more (a group's worth).
// What each region can do is worked out once per count and kept for every
// run of it.
class CoverFinder {
public:
    // `suitKeys`: the three number suits' keys (SuitShapes::kKeySteps).
    CoverFinder(const CoverCounts& counts, const std::uint32_t* suitKeys)
        : m_counts(counts)
        , m_suits(SuitCovers::instance())
    {
        for (int suit = 0; suit < 3; ++suit) {
            const std::uint32_t key = suitKeys[suit];
            const auto held = static_cast<int>(key / SuitShapes::kKeyTile % 16);
            if (held > 0) {
                Region& r = addRegion(suit, held);
                if (held <= SuitCovers::kTiles) {
                    r.place = m_suits.place(key);
                    m_suits.prefetch(r.place);
                }
            }
        }
        for (int region = 3; region < kRegions; ++region) {
            const int held = m_counts[static_cast<std::size_t>(regionFirst(region))];
            if (held > 0) {
                addRegion(region, held);
            }
        }
    }

    bool overflowed() const { return m_pool.overflow; }
    // Ends the runs early: nothing a further cover could change is left.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    // Calls `visit` with each cover that leaves `leftover` tiles over.
    template<class Visit> void run(int leftover, Visit& visit)
    {
        if (m_stopped) {
            return;
        }
        if (m_least == leftover) {
            combine(-1, visit);
        } else if (m_least + 3 == leftover) {
            for (int i = 0; i < m_regionCount && !m_stopped; ++i) {
                const Region& r = m_regions[static_cast<std::size_t>(i)];
                if (r.held >= r.spare + 3) {
                    combine(i, visit);
                }
            }
        }
    }

private:
    struct Span {
        const Cover* first;
        int size;
    };
    // A region holding tiles, and what its covers at its own leftover come to.
    struct Region {
        int index;
        int held;
        int spare;
        // Where a number suit's covers are, if the table has them.
        std::size_t place;
        // Worked out on first use: no cover at all, one cover (or, when
        // the region leaves nothing over, all its covers read as one), or
        // several to go through.
        enum class Part : std::uint8_t { Unknown, None, One, Several } part;
        Cover one;
        Span several;
    };

    Region& addRegion(int index, int held)
    {
        Region& r = m_regions[static_cast<std::size_t>(m_regionCount++)];
        r.index = index;
        r.held = held;
        r.spare = kModThree[static_cast<std::size_t>(held)];
        r.part = Region::Part::Unknown;
        m_least += r.spare;
        return r;
    }

    // The covers of a region that leave `spare` tiles over, into the pool.
    Span coversOf(const Region& r, int spare)
    {
        const int first = m_pool.size;
        const int base = regionFirst(r.index);
        if (r.index >= 3) {
            appendHonourCover(base, r.held, spare, m_pool);
        } else if (r.held <= SuitCovers::kTiles) {
            m_suits.append(m_suits.slot(r.place, r.held, spare), base, m_pool);
        } else {
            CoverCounts counts = m_counts;
            RegionCoverSearch(counts, regionLast(r.index), m_pool).search(base, spare);
        }
        return Span { m_pool.list.data() + first, m_pool.size - first };
    }

    // A region's part at its own leftover.
    void settlePart(Region& r)
    {
        // A region that leaves nothing over changes no reading's leftover
        // tiles, only which triplets it places: the other regions' covers
        // are read once with the triplets all of its covers place. Its
        // highest first kind lies in the region, whichever cover it is, so
        // any stands for all.
        if (r.spare == 0 && r.index < 3 && r.held <= SuitCovers::kTiles) {
            const SuitCovers::Slot slot = m_suits.slot(r.place, r.held, 0);
            if (SuitCovers::count(slot) == 0) {
                r.part = Region::Part::None;
                return;
            }
            r.one = Cover::none();
            r.one.triplets = SuitCovers::triplets(slot, regionFirst(r.index));
            r.one.topFirst = regionFirst(r.index);
            r.part = Region::Part::One;
            return;
        }
        const Span span = coversOf(r, r.spare);
        if (span.size == 0) {
            r.part = Region::Part::None;
        } else if (span.size == 1 || r.spare == 0) {
            r.one = span.first[0];
            for (int c = 1; c < span.size; ++c) {
                r.one.triplets &= span.first[c].triplets;
            }
            r.part = Region::Part::One;
        } else {
            r.several = span;
            r.part = Region::Part::Several;
        }
    }

    // An honour kind held `held` times is left over or one triplet and the rest left over.
    static void appendHonourCover(int kind, int held, int spare, CoverPool& pool)
    {
        const int grouped = held - spare;
        if ((grouped != 0 && grouped != 3) || pool.size == CoverPool::kCapacity) {
            pool.overflow = pool.overflow || pool.size == CoverPool::kCapacity;
            return;
        }
        Cover& c = pool.list[static_cast<std::size_t>(pool.size++)];
        c = Cover::none();
        if (grouped == 3) {
            c.triplets = std::uint64_t { 1 } << kind;
            c.topFirst = kind;
        }
        c.leftCount = spare;
        std::fill_n(c.left.begin(), spare, static_cast<std::uint8_t>(kind));
    }

    // Every cover with each region at its own leftover, except the region
    // numbered `extra` (or none), which leaves three more.
    template<class Visit> void combine(int extra, Visit& visit)
    {
        std::array<Span, kRegions> parts;
        int count = 0;
        Cover common = Cover::none();
        // The region leaving a group's worth over is the likeliest to have
        // no cover, so it is looked at first.
        if (extra >= 0) {
            Region& r = m_regions[static_cast<std::size_t>(extra)];
            const Span span = coversOf(r, r.spare + 3);
            if (span.size == 0 || overflowed()) {
                return;
            }
            if (span.size == 1) {
                join(common, span.first[0]);
            } else {
                parts[static_cast<std::size_t>(count++)] = span;
            }
        }
        for (int i = 0; i < m_regionCount; ++i) {
            if (i == extra) {
                continue;
            }
            Region& r = m_regions[static_cast<std::size_t>(i)];
            if (r.part == Region::Part::Unknown) {
                settlePart(r);
            }
            if (r.part == Region::Part::None || overflowed()) {
                return;
            }
            if (r.part == Region::Part::One) {
                join(common, r.one);
            } else {
                parts[static_cast<std::size_t>(count++)] = r.several;
            }
        }
        product(parts, count, 0, common, visit);
    }

    // At most six tiles: sorted in place.
    static void sortLeft(Cover& c)
    {
        for (int i = 1; i < c.leftCount; ++i) {
            const std::uint8_t t = c.left[static_cast<std::size_t>(i)];
            int j = i;
            for (; j > 0 && c.left[static_cast<std::size_t>(j - 1)] > t; --j) {
                c.left[static_cast<std::size_t>(j)] = c.left[static_cast<std::size_t>(j - 1)];
            }
            c.left[static_cast<std::size_t>(j)] = t;
        }
    }

    static void join(Cover& into, const Cover& part)
    {
        into.triplets |= part.triplets;
        into.topFirst = std::max(into.topFirst, part.topFirst);
        for (int t = 0; t < part.leftCount; ++t) {
            into.left[static_cast<std::size_t>(into.leftCount++)] = part.left[static_cast<std::size_t>(t)];
        }
    }

    template<class Visit>
    void product(const std::array<Span, kRegions>& parts, int count, int i, const Cover& sofar, Visit& visit)
    {
        if (i == count) {
            // Leftover tiles in tile order, whatever order the regions came in.
            Cover whole = sofar;
            sortLeft(whole);
            visit(whole);
            return;
        }
        const Span span = parts[static_cast<std::size_t>(i)];
        for (int c = 0; c < span.size && !m_stopped; ++c) {
            Cover next = sofar;
            join(next, span.first[c]);
            product(parts, count, i + 1, next, visit);
        }
    }

    const CoverCounts& m_counts;
    const SuitCovers& m_suits;
    // Left unset past `m_regionCount`.
    std::array<Region, kRegions> m_regions;
    int m_regionCount = 0;
    // The tiles left over with every region at its own leftover.
    int m_least = 0;
    CoverPool m_pool;
    bool m_stopped = false;
};

// The partial shapes the division places: two of a kind, and two numbers of
// one suit one or two apart (a < b).
bool isPartialShape(int a, int b)
{
    if (a == b) {
        return true;
    }
    const bool sameSuit
        = a < 3 * SuitShapes::kNumbers && a / SuitShapes::kNumbers == b / SuitShapes::kNumbers;
    return sameSuit && (b - a == 1 || b - a == 2);
}

// A triplet or a run of one suit (a <= b <= c).
bool isGroup(int a, int b, int c)
{
    if (a == b && b == c) {
        return true;
    }
    const bool sameSuit
        = a < 3 * SuitShapes::kNumbers && a / SuitShapes::kNumbers == c / SuitShapes::kNumbers;
    return sameSuit && b == a + 1 && c == b + 1;
}

bool isOrphanKind(int kind)
{
    return ((kOrphanMask >> kind) & 1) != 0;
}

} // namespace

Shanten::Shanten(ShantenSeat& seat)
    : m_seat(&seat)
    , m_minimum(kNotCounted)
{
}

bool Shanten::isConcealedHand() const
{
    return m_seat->isConcealed();
}

int Shanten::tableMinimum(const Tiles& tiles, bool concealed)
{
    HandCounts counts;
    if (!counts.read(tiles)) {
        return kNotCounted;
    }
    return counts.least(static_cast<int>(tiles.size() / 3), concealed);
}

void Shanten::buildTables()
{
    SuitShapes::instance();
    SuitCovers::instance();
    ReadyWaits::instance();
}

int Shanten::countOwn()
{
    return count(m_seat->concealedTiles());
}

int Shanten::count(const Tiles& tiles)
{
    m_minimum = kNotCounted;
    m_flags &= ~kLiveWaitFlag;
    m_riichiDiscards.clear();
    m_riichiKinds = 0;
    m_kanKinds.clear();
    m_kanKindsLater = false;
    m_resultsLater = false;
    if (tiles.size() > kMaxTiles) {
        reset(Tiles {});
        m_groupsNeeded = 0;
        return m_minimum;
    }
    m_groupsNeeded = static_cast<std::uint32_t>(tiles.size() / 3);
    // Derived evaluators may look at every division, so only the plain
    // evaluator skips the ones that cannot matter to it.
    m_skipHopeless = typeid(*this) == typeid(Shanten);

    HandCounts counts;
    const bool counted = m_skipHopeless && counts.read(tiles);
    if (counted) {
        resetPlainDeferred(counts.kinds.data(), counts.present);
        // Listed when first read: few counts are asked for them.
        m_kanThrice = counts.thrice;
        m_kanPlainHeld = counts.plainHeld;
        m_kanKindsLater = counts.thrice != 0;
    } else {
        reset(tiles.plainCopy());
        for (const Tile* kind : tiles.unique()) {
            if (tiles.count(kind) >= 3) {
                m_kanKinds.add(kind);
            }
        }
    }
    bool concealed = isConcealedHand();
    if (counted) {
        // Above ready no division can set the flag, list a discard or narrow
        // the kan kinds, so the tables' minimum is the whole result. At or
        // below ready the few readings that matter are found from the counts.
        const int regular = counts.regular(static_cast<int>(m_groupsNeeded));
        m_minimum = counts.leastWith(regular, concealed);
        if (m_minimum > 0) {
            return m_minimum;
        }
        ReadyHand& ready = m_ready;
        std::memcpy(ready.counts.data(), counts.kinds.data(), ready.counts.size());
        std::memcpy(ready.suitKeys.data(), counts.suitKeys.data(), sizeof ready.suitKeys);
        ready.tiles = counts.tiles;
        ready.thrice = counts.thrice;
        ready.concealed = concealed;
        ready.special = concealed && counts.specialFormsAtMostReady();
        ready.regularComplete = regular < 0;
        m_live.fill(-1);
        if (readReadyHand(true)) {
            m_resultsLater = true;
            return m_minimum;
        }
        // Too many readings to list: divide after all, from a clean start.
        listKanKinds();
    }
    divideAfterAll(concealed);
    return m_minimum;
}

void Shanten::divideAfterAll(bool concealed)
{
    m_minimum = kNotCounted;
    m_flags &= ~kLiveWaitFlag;
    m_riichiKinds = 0;
    m_live.fill(-1);
    if (concealed) {
        countThirteenOrphans();
        countSevenPairs();
    }
    dividePairs();
    divideMelds(0);
    listRiichiDiscards(concealed);
}

void Shanten::readResultsNow()
{
    listKanKinds();
    if (m_resultsLater) {
        readReadyHandResults();
    }
}

void Shanten::listKanKinds()
{
    if (m_kanKindsLater) {
        m_kanKindsLater = false;
        addKindRecords(m_kanThrice, m_kanPlainHeld, m_kanKinds);
    }
}

void Shanten::readReadyHandResults()
{
    m_resultsLater = false;
    // The flag is known; the full reading notes it again as it goes.
    m_riichiKinds = 0;
    if (readReadyHand(false)) {
        return;
    }
    // Kept as the count listed them: only a finished reading narrows them.
    divideAfterAll(m_ready.concealed);
}

bool Shanten::isKindLive(int kind)
{
    const std::int8_t known = m_live[static_cast<std::size_t>(kind)];
    return known < 0 ? isLive(kindRecord(kind)) : known == 1;
}

bool Shanten::isShapeWaitLive(int a, int b)
{
    // As the seat reads a one-shape wait: the pair's kind, the numbers on
    // either side of two in a row (within the suit), the middle of a gap.
    // Two kinds apart are numbers of one suit.
    if (a == b) {
        return isKindLive(a);
    }
    if (b == a + 1) {
        const int number = a % SuitShapes::kNumbers;
        return (number > 0 && isKindLive(a - 1))
            || (number + 1 < SuitShapes::kNumbers - 1 && isKindLive(b + 1));
    }
    return isKindLive(a + 1);
}

void Shanten::noteLiveWait(bool live)
{
    if (live) {
        m_flags |= kLiveWaitFlag;
    }
}

bool Shanten::readReadyHand(bool flagOnly)
{
    // The same results as the enumeration, from the only divisions that can
    // change them: those at 0 or -1. With g groups needed and r = tiles - 3g,
    // they place either all g groups (and the pair when r = 2, else r tiles
    // stay over, alone or as one partial shape), or g - 1 groups, the pair
    // and one partial shape with r - 1 tiles over. The group stage stops only
    // where no group can be placed from the highest first kind placed on,
    // so a reading that leaves a whole group over is one of its divisions
    // only when that group starts below.
    const ReadyHand& hand = m_ready;
    const int groups = static_cast<int>(m_groupsNeeded);
    const int tiles = hand.tiles;
    const int rest = tiles - 3 * groups;
    // Riichi discards count only for a concealed hand.
    const bool concealed = hand.concealed;
    const bool discards = concealed && !flagOnly;
    const std::uint64_t thrice = hand.thrice;
    std::uint64_t kanMask = thrice;

    // A complete regular form is a division with every tile placed, whose
    // wait counts as live: the flag is known before any reading.
    if (hand.regularComplete) {
        m_flags |= kLiveWaitFlag;
        if (flagOnly) {
            return true;
        }
    }
    if (hand.special) {
        readThirteenOrphans(hand.counts.data(), tiles);
        readSevenPairs(hand.counts.data(), tiles);
    }
    // The flag alone needs only the kinds the regular form's divisions wait on.
    std::uint64_t waits = 0;
    if (flagOnly && ReadyWaits::instance().waitKinds(hand.counts.data(), hand.suitKeys.data(), tiles, waits)) {
        for (; waits != 0 && !hasLiveWaitFlag(); waits &= waits - 1) {
            noteLiveWait(isKindLive(std::countr_zero(waits)));
        }
        return true;
    }
    CoverCounts counts {};
    std::memcpy(counts.data(), hand.counts.data(), hand.counts.size());
    CoverFinder covers(counts, hand.suitKeys.data());
    // Once the flag is set, a reading for it alone is done; otherwise,
    // without riichi discards to list, once the kan kinds are settled too.
    auto settle = [&] {
        if (hasLiveWaitFlag() && (flagOnly || (!concealed && kanMask == 0))) {
            covers.stop();
        }
    };
    // Discarding either of two tiles left over waits on the other.
    auto addEitherDiscard = [&](int x, int y) {
        if (!discards) {
            return;
        }
        if (isKindLive(x)) {
            noteRiichiKind(y);
        }
        if (isKindLive(y)) {
            noteRiichiKind(x);
        }
    };

    // No pair: every group placed and r tiles over, alone or as one shape.
    auto noPair = [&](const Cover& c) {
        if (c.leftCount == 1) {
            noteLiveWait(!hasLiveWaitFlag() && isKindLive(c.left[0]));
        } else if (c.leftCount == 2) {
            const int x = c.left[0];
            const int y = c.left[1];
            if (x == y) {
                // Taken as the head instead, the two make the hand complete,
                // which always counts as a live wait.
                m_flags |= kLiveWaitFlag;
            } else if (!hasLiveWaitFlag()) {
                noteLiveWait(isPartialShape(x, y) ? isShapeWaitLive(x, y) : isKindLive(x) || isKindLive(y));
            }
            addEitherDiscard(x, y);
        } else {
            m_flags |= kLiveWaitFlag; // nothing left to wait on
        }
        kanMask &= c.triplets;
        settle();
    };
    // The pair, one group fewer, one partial shape and r - 1 tiles over.
    auto shaped = [&](const Cover& c) {
        if (c.leftCount == 2) {
            const int x = c.left[0];
            const int y = c.left[1];
            if (!isPartialShape(x, y)) {
                return;
            }
            noteLiveWait(!hasLiveWaitFlag() && isShapeWaitLive(x, y));
            addEitherDiscard(x, y);
            kanMask &= c.triplets;
            settle();
            return;
        }
        const int x = c.left[0];
        const int y = c.left[1];
        const int z = c.left[2];
        if (isGroup(x, y, z) && x >= c.topFirst) {
            return; // the group stage would have placed it
        }
        // Each shape the partial stage can place, with the tile it leaves.
        const std::array<std::array<int, 3>, 3> shapes { { { x, y, z }, { x, z, y }, { y, z, x } } };
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const auto& [a, b, lone] = shapes[i];
            // Shapes of the same kinds are one shape.
            if ((i == 1 && y == z) || (i == 2 && x == y)) {
                continue;
            }
            if (!isPartialShape(a, b)) {
                continue;
            }
            if (discards || !hasLiveWaitFlag()) {
                const bool live = isShapeWaitLive(a, b);
                noteLiveWait(live);
                if (live && discards) {
                    noteRiichiKind(lone);
                }
            }
            kanMask &= c.triplets;
        }
        settle();
    };

    // One group fewer: r + 3 tiles over, of which each kind held twice may be
    // the head.
    auto paired = [&](const Cover& c) {
        for (int i = 0; i + 1 < c.leftCount; ++i) {
            if (c.left[static_cast<std::size_t>(i)] != c.left[static_cast<std::size_t>(i + 1)]
                || (i > 0
                    && c.left[static_cast<std::size_t>(i - 1)] == c.left[static_cast<std::size_t>(i)])) {
                continue;
            }
            Cover rest = c;
            rest.leftCount = 0;
            for (int k = 0; k < c.leftCount; ++k) {
                if (k != i && k != i + 1) {
                    rest.left[static_cast<std::size_t>(rest.leftCount++)]
                        = c.left[static_cast<std::size_t>(k)];
                }
            }
            shaped(rest);
            if (covers.stopped()) {
                return;
            }
        }
    };

    // Without kan kinds to narrow an open hand may be done already.
    settle();
    covers.run(rest, noPair);
    if (rest >= 1 && groups >= 1) {
        covers.run(rest + 3, paired);
    }
    if (covers.overflowed() && !covers.stopped()) {
        return false;
    }
    if (flagOnly) {
        return true;
    }

    if (kanMask != thrice) {
        Tiles kept;
        for (const Tile* kind : m_kanKinds) {
            if (((kanMask >> kind->kind()) & 1) != 0) {
                kept.add(kind);
            }
        }
        m_kanKinds = kept;
    }
    listRiichiDiscards(concealed);
    return true;
}

void Shanten::readThirteenOrphans(const std::uint8_t* counts, int tiles)
{
    // countThirteenOrphans over the counts: the hand less one of each orphan
    // kind, walked in tile order.
    int found = 0;
    bool doubled = false;
    for (int kind : kOrphanKinds) {
        const int held = counts[static_cast<std::size_t>(kind)];
        found += held > 0 ? 1 : 0;
        doubled = doubled || held > 1;
    }
    const int s = 13 - found - (doubled ? 1 : 0);
    if (s > 0) {
        return;
    }
    if (!hasLiveWaitFlag()) {
        noteLiveWait(anyKindLive(counts));
    }
    const int restSize = tiles - found;
    for (int kind = 0; kind < kTableKinds; ++kind) {
        const int held = counts[static_cast<std::size_t>(kind)];
        if (s == -1) {
            if (held == 2) {
                noteRiichiKind(kind);
                return;
            }
            continue;
        }
        const bool orphan = isOrphanKind(kind);
        const int left = orphan && held > 0 ? held - 1 : held;
        if (left == 0) {
            continue;
        }
        if (!orphan) {
            m_riichiKinds = std::uint64_t { 1 } << kind;
            return;
        }
        if (restSize > 1) {
            noteRiichiKind(kind);
        }
    }
}

void Shanten::readSevenPairs(const std::uint8_t* counts, int tiles)
{
    int pairs = 0;
    int kinds = 0;
    for (int kind = 0; kind < kTableKinds; ++kind) {
        const int held = counts[static_cast<std::size_t>(kind)];
        kinds += held > 0 ? 1 : 0;
        pairs += held >= 2 ? 1 : 0;
    }
    const int n = (tiles - 1) / 2 - pairs + std::max(0, 7 - kinds);
    if (n > 0) {
        return;
    }
    if (!hasLiveWaitFlag()) {
        noteLiveWait(anyKindLive(counts));
    }
    if (tiles != 14 || n != 0) {
        return;
    }
    // The kinds held three times or more, else the singles.
    const bool triples
        = std::any_of(counts, counts + kTableKinds, [](std::uint8_t held) { return held >= 3; });
    for (int kind = 0; kind < kTableKinds; ++kind) {
        const int held = counts[static_cast<std::size_t>(kind)];
        if (triples ? held >= 3 : held == 1) {
            noteRiichiKind(kind);
        }
    }
}

bool Shanten::anyKindLive(const std::uint8_t* counts)
{
    for (int kind = 0; kind < kTableKinds; ++kind) {
        if (counts[static_cast<std::size_t>(kind)] > 0 && isKindLive(kind)) {
            return true;
        }
    }
    return false;
}

void Shanten::onPairChosen()
{
    divideMelds(0);
}

void Shanten::onMeldsDone()
{
    if (m_skipHopeless && isHopeless()) {
        return;
    }
    dividePartials(0);
}

bool Shanten::isHopeless() const
{
    // Every division below this one has the same groups and pair and at most
    // half the unplaced tiles as partial shapes, so none scores below this
    // bound. When it is above 0 and not below the minimum, their evaluation
    // would change nothing.
    int remaining = static_cast<int>(m_groupsNeeded) - static_cast<int>(melds().size());
    int shapes = static_cast<int>(size() / 2);
    int bound = 2 * remaining - std::min(shapes, remaining) - (hasPair() ? 1 : 0);
    return bound > 0 && bound >= m_minimum;
}

void Shanten::onPartialsDone()
{
    evaluate();
}

bool Shanten::isLive(const Tile* tile)
{
    if (tile == nullptr) {
        return false;
    }
    std::int8_t& known = m_live[static_cast<std::size_t>(tile->kind())];
    if (known < 0) {
        known = m_seat->isTileLive(*this, tile) ? 1 : 0;
    }
    return known == 1;
}

void Shanten::addRiichiDiscard(const Tile* tile)
{
    // Every tile here is a plain record: its kind stands for it.
    noteRiichiKind(tile->kind());
}

void Shanten::noteRiichiKind(int kind)
{
    m_riichiKinds |= std::uint64_t { 1 } << kind;
}

void Shanten::listRiichiDiscards(bool concealed)
{
    // They count only for a concealed hand that waits on a live tile.
    if (!hasLiveWaitFlag() || !concealed) {
        return;
    }
    for (std::uint64_t rest = m_riichiKinds; rest != 0; rest &= rest - 1) {
        m_riichiDiscards.add(kindRecord(std::countr_zero(rest)));
    }
}

void Shanten::noteShanten(int s)
{
    m_minimum = std::min(m_minimum, s);
    if (s <= 0 && !hasLiveWaitFlag() && m_seat->hasLiveWait(*this)) {
        m_flags |= kLiveWaitFlag;
    }
}

void Shanten::countThirteenOrphans()
{
    Tiles rest(tiles());
    int found = 0;
    for (const Tile* orphan : orphanKinds()) {
        if (rest.remove(orphan) != nullptr) {
            ++found;
        }
    }
    int s = 13 - found - (rest.hasTerminalOrHonor() ? 1 : 0);
    noteShanten(s);
    if (s == 0) {
        for (const Tile* t : rest) {
            if (!t->isTerminalOrHonor()) {
                m_riichiKinds = std::uint64_t { 1 } << t->kind();
                break;
            }
            if (rest.size() > 1) {
                addRiichiDiscard(t);
            }
        }
    } else if (s == -1) {
        for (const Tile* t : tiles()) {
            if (countInDivision(t) == 2) {
                addRiichiDiscard(t);
                break;
            }
        }
    }
}

void Shanten::countSevenPairs()
{
    const Tiles& hand = tiles();
    int n = (static_cast<int>(hand.size()) - 1) / 2;
    int kinds = 0;
    Tiles triples;
    Tiles singles;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const Tile* t = hand[i];
        if (i > 0 && t->sameKind(hand[i - 1])) {
            continue;
        }
        ++kinds;
        int held = countInDivision(t);
        if (held >= 2) {
            --n;
            if (held >= 3) {
                triples.add(t);
            }
        } else {
            singles.add(t);
        }
    }
    if (kinds < 7) {
        n += 7 - kinds;
    }
    noteShanten(n);
    if (hand.size() == 14 && n == 0) {
        for (const Tile* t : triples.empty() ? singles : triples) {
            addRiichiDiscard(t);
        }
    }
}

void Shanten::evaluate()
{
    int g = static_cast<int>(m_groupsNeeded);
    int m = static_cast<int>(melds().size());
    int p = static_cast<int>(partials().size());
    int remaining = g - m;
    int s = 2 * remaining - std::min(p, remaining) - (hasPair() ? 1 : 0);
    m_minimum = std::min(m_minimum, s);
    if (s > 0) {
        return;
    }
    if (!hasLiveWaitFlag() && m_seat->hasLiveWait(*this)) {
        m_flags |= kLiveWaitFlag;
    }
    if (s != 0) {
        return;
    }
    if (size() == 0 && partials().size() == 1) {
        // Four groups and a partial shape: discarding one tile of it waits on the other.
        const Tiles& shape = partials().front().tiles;
        if (isLive(shape[0])) {
            addRiichiDiscard(shape[1]);
        }
        if (isLive(shape[1])) {
            addRiichiDiscard(shape[0]);
        }
    } else if (partials().size() == 1) {
        const Tiles& shape = partials().front().tiles;
        const Tile* a = shape[0];
        const Tile* b = shape[1];
        bool live = false;
        if (a->sameKind(b)) {
            live = isLive(a);
        } else if (b->sameKind(a->next(1))) {
            live = isLive(a->next(-1)) || isLive(b->next(1));
        } else if (b->sameKind(a->next(2))) {
            live = isLive(a->next(1));
        }
        if (live) {
            for (const Tile* t : tiles()) {
                addRiichiDiscard(t);
            }
        }
    } else if (size() == 2) {
        if (isLive(get(0))) {
            addRiichiDiscard(get(1));
        }
        if (isLive(get(1))) {
            addRiichiDiscard(get(0));
        }
    }
    keepTripletKanKinds();
}

void Shanten::keepTripletKanKinds()
{
    Tiles kept;
    for (const Tile* kind : m_kanKinds) {
        bool triplet = std::any_of(melds().begin(), melds().end(),
            [&](const Mentsu& group) { return group.isTriplet() && group.tiles()[0]->sameKind(kind); });
        if (triplet) {
            kept.add(kind);
        }
    }
    m_kanKinds = kept;
}

} // namespace tov::mj
