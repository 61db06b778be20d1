#include "tov/mj/Shanten.h"

#include "tov/mj/ClearArray.h"
#include "tov/mj/SuitShapes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <typeinfo>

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
        for (const Tile* t : hand) {
            if (t == nullptr) {
                return false;
            }
            const auto k = static_cast<std::size_t>(t->kind());
            ++kinds[k];
            keys = _mm_add_epi32(
                keys, _mm_load_si128(reinterpret_cast<const __m128i*>(kKindKeySteps[k].data())));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(suitKeys.data()), keys);
#else
        clearArray(suitKeys);
        for (const Tile* t : hand) {
            if (t == nullptr) {
                return false;
            }
            const auto k = static_cast<std::size_t>(t->kind());
            ++kinds[k];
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

    // Kinds held three times or more, in tile order, each as the first
    // record of it in tile order (the plain one when the hand holds it).
    void addKanKinds(const Tiles& hand, Tiles& out) const
    {
        if (thrice == 0) {
            return;
        }
        std::uint64_t plainHeld = 0;
        for (const Tile* t : hand) {
            if (!t->isRed()) {
                plainHeld |= std::uint64_t { 1 } << t->kind();
            }
        }
        for (std::uint64_t rest = thrice; rest != 0; rest &= rest - 1) {
            const int k = std::countr_zero(rest);
            const bool red = (plainHeld & (std::uint64_t { 1 } << k)) == 0;
            out.add(kindRecord(k, red));
        }
    }

    // The hand's minimum over the regular form and, when concealed, seven
    // pairs and thirteen orphans.
    int least(int groupsNeeded, bool concealed) const
    {
        const SuitShapes& shapes = SuitShapes::instance();
        SuitShapes::Shape suits = shapes.honourShape(honourKey);
        for (std::size_t s = 0; s < 3; ++s) {
            suits = shapes.joined(suits, shapes.numberShape(suitKeys[s]));
        }
        const int best = shapes.regularCount(suits, groupsNeeded);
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

int Shanten::countOwn()
{
    return count(m_seat->concealedTiles());
}

int Shanten::count(const Tiles& tiles)
{
    m_minimum = kNotCounted;
    m_flags &= ~kLiveWaitFlag;
    m_riichiDiscards.clear();
    m_kanKinds.clear();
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
        counts.addKanKinds(tiles, m_kanKinds);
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
        // the kan kinds, so the tables' minimum is the whole result.
        const int least = counts.least(static_cast<int>(m_groupsNeeded), concealed);
        if (least > 0) {
            m_minimum = least;
            return m_minimum;
        }
    }
    m_live.fill(-1);
    if (concealed) {
        countThirteenOrphans();
        countSevenPairs();
    }
    dividePairs();
    divideMelds(0);

    m_riichiDiscards.sortUniqueKind();
    if (!hasLiveWaitFlag() || !concealed) {
        m_riichiDiscards.clear();
    }
    return m_minimum;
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
    // Every tile here is a plain record, so keeping one entry per kind now
    // gives the same list as the sort-and-unique at the end of the count.
    if (!m_riichiDiscards.contains(tile)) {
        m_riichiDiscards.add(tile);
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
                m_riichiDiscards.clear();
                m_riichiDiscards.add(t);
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
