#include "tov/mj/ReadyWaits.h"

#include "tov/mj/SuitShapes.h"

#include <bit>
#include <cstddef>

namespace tov::mj {

namespace {

constexpr int kNumbers = SuitShapes::kNumbers;
constexpr int kNumberKinds = 3 * kNumbers;
constexpr int kHonours = SuitShapes::kHonours;

using Counts = std::array<int, kNumbers>;

constexpr std::uint16_t bit(int n)
{
    return static_cast<std::uint16_t>(1u << n);
}

// Whether counts[0..size) go wholly into groups. The lowest number's copies
// that three-alike cannot take start runs; three alike runs are three
// triplets, so no other choice needs trying.
bool intoGroups(Counts c, int size, bool runs)
{
    for (int i = 0; i < size; ++i) {
        const int starting = c[static_cast<std::size_t>(i)] % 3;
        if (starting == 0) {
            continue;
        }
        const auto next = static_cast<std::size_t>(i + 1);
        if (!runs || i + 2 >= size || c[next] < starting || c[next + 1] < starting) {
            return false;
        }
        c[next] -= starting;
        c[next + 1] -= starting;
    }
    return true;
}

// The numbers that make x and y (x <= y) a group: the wait of the two as a
// partial shape, 0 when they make none.
std::uint16_t shapeWait(int x, int y, int size)
{
    if (x == y) {
        return bit(x);
    }
    if (y == x + 1) {
        return static_cast<std::uint16_t>((x > 0 ? bit(x - 1) : 0) | (y + 1 < size ? bit(y + 1) : 0));
    }
    return y == x + 2 ? bit(x + 1) : 0;
}

} // namespace

const ReadyWaits& ReadyWaits::instance()
{
    static const ReadyWaits waits;
    return waits;
}

ReadyWaits::ReadyWaits()
    : m_shapes(SuitShapes::instance())
    , m_suits(m_shapes.numberIndexEnd(kTableTiles))
{
    // Fewer tiles first: a region is read from those of a tile or two less.
    Counts counts {};
    for (int tiles = 0; tiles <= kTableTiles; ++tiles) {
        fillSuits(counts, 0, tiles, 0);
    }
    for (std::size_t held = 0; held < m_honours.size(); ++held) {
        Counts honour {};
        honour[0] = static_cast<int>(held);
        const auto fewer
            = [&](int, int copies) { return m_honours[held - static_cast<std::size_t>(copies)]; };
        m_honours[held] = read(honour, 1, false, fewer);
    }
}

void ReadyWaits::fillSuits(Counts& counts, int number, int tiles, std::uint32_t key)
{
    if (number == kNumbers) {
        if (tiles != 0) {
            return;
        }
        const auto fewer = [&](int n, int copies) {
            const std::uint32_t less = key
                - static_cast<std::uint32_t>(copies) * SuitShapes::kKeySteps[static_cast<std::size_t>(n)];
            return m_suits[m_shapes.numberIndexByKey(less)];
        };
        m_suits[m_shapes.numberIndexByKey(key)] = read(counts, kNumbers, true, fewer);
        return;
    }
    for (int held = 0; held <= SuitShapes::kMaxCopies && held <= tiles; ++held) {
        counts[static_cast<std::size_t>(number)] = held;
        fillSuits(counts, number + 1, tiles - held,
            key + static_cast<std::uint32_t>(held) * SuitShapes::kKeySteps[static_cast<std::size_t>(number)]);
    }
    counts[static_cast<std::size_t>(number)] = 0;
}

template<class Fewer>
ReadyWaits::Region ReadyWaits::read(const Counts& c, int size, bool runs, const Fewer& fewer)
{
    Region r;
    int tiles = 0;
    for (int n = 0; n < size; ++n) {
        tiles += c[static_cast<std::size_t>(n)];
    }
    // Groups take multiples of three, the pair two more: which fields can
    // be set follows from the tiles held, modulo 3.
    const int rest = tiles % 3;
    if (rest == 0 && intoGroups(c, size, runs)) {
        r.forms |= Region::kGroups;
    }
    for (int x = 0; x < size; ++x) {
        const int held = c[static_cast<std::size_t>(x)];
        if (held == 0) {
            continue;
        }
        const Region less = fewer(x, 1);
        if (rest == 0) {
            if ((less.forms & Region::kPairAndGroups) != 0) {
                r.forms |= Region::kLessPairAndGroups;
            }
            r.lessCompleting |= less.completing;
        } else if (rest == 1) {
            if ((less.forms & Region::kGroups) != 0) {
                r.oneOver |= bit(x);
            }
            // With a pair of x taken out, what the rest and w put into groups.
            if (held >= 2) {
                r.pairingWithWInAGroup |= fewer(x, 2).completing;
            }
        } else {
            if (held >= 2 && (fewer(x, 2).forms & Region::kGroups) != 0) {
                r.forms |= Region::kPairAndGroups;
            }
            r.lessPairingWithWInAGroup |= less.pairingWithWInAGroup;
            // x and one more tile y over, the rest in groups.
            for (std::uint32_t ys = less.oneOver & ~((1u << x) - 1); ys != 0; ys &= ys - 1) {
                const int y = std::countr_zero(ys);
                const std::uint16_t wait = shapeWait(x, y, size);
                r.completing |= wait;
                if (x != y) {
                    r.twoOver |= wait != 0 ? wait : static_cast<std::uint16_t>(bit(x) | bit(y));
                }
            }
        }
    }
    return r;
}

bool ReadyWaits::waitKinds(
    const std::uint8_t* counts, const std::uint32_t* suitKeys, int tiles, std::uint64_t& kinds) const
{
    const int rest = tiles % 3;
    if (rest == 0) {
        return false;
    }
    // The regions holding tiles, and the first kind of each.
    constexpr int kRegions = 3 + kHonours;
    std::array<const Region*, kRegions> regions;
    std::array<int, kRegions> firstKind;
    int n = 0;
    for (int suit = 0; suit < 3; ++suit) {
        const std::uint32_t key = suitKeys[suit];
        const auto held = static_cast<int>(key / SuitShapes::kKeyTile % 16);
        if (held == 0) {
            continue;
        }
        if (held > kTableTiles) {
            return false;
        }
        regions[static_cast<std::size_t>(n)] = &m_suits[m_shapes.numberIndexByKey(key)];
        firstKind[static_cast<std::size_t>(n++)] = suit * kNumbers;
    }
    for (int kind = kNumberKinds; kind < kNumberKinds + kHonours; ++kind) {
        const int held = counts[kind];
        if (held > 0) {
            regions[static_cast<std::size_t>(n)] = &m_honours[static_cast<std::size_t>(held)];
            firstKind[static_cast<std::size_t>(n++)] = kind;
        }
    }
    // By region: not wholly into groups, and into the pair and groups.
    std::uint32_t notGroups = 0;
    std::uint32_t pairs = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t forms = regions[static_cast<std::size_t>(i)]->forms;
        notGroups |= (forms & Region::kGroups) == 0 ? 1u << i : 0;
        pairs |= (forms & Region::kPairAndGroups) != 0 ? 1u << i : 0;
    }
    // Every region outside `except` goes into groups, or all of them but
    // one, which takes the pair.
    const auto allGroups = [&](std::uint32_t except) { return (notGroups & ~except) == 0; };
    const auto onePair = [&](std::uint32_t except) {
        const std::uint32_t others = notGroups & ~except;
        // One bit set, tested without a processor instruction the build may not assume.
        return others != 0 && (others & (others - 1)) == 0 && (others & pairs) == others;
    };
    std::uint64_t found = 0;
    const auto add = [&](int i, std::uint16_t numbers) {
        found |= std::uint64_t { numbers } << firstKind[static_cast<std::size_t>(i)];
    };
    // A region that goes into groups has nothing in the masks read below
    // but the `less` ones, so only the others are walked for them.
    if (rest == 1) {
        // The drawn kind completes its own region with the pair in it, or
        // beside the one other region that takes the pair.
        for (std::uint32_t left = notGroups; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            const Region& r = *regions[static_cast<std::size_t>(i)];
            if (allGroups(1u << i)) {
                // The drawn tile falls into a group or pairs a lone one.
                add(i, static_cast<std::uint16_t>(r.pairingWithWInAGroup | r.oneOver));
            }
            if (onePair(1u << i)) {
                add(i, r.completing);
            }
        }
        kinds = found;
        return true;
    }
    for (int d = 0; d < n; ++d) {
        // The discard comes from region d.
        const Region& r = *regions[static_cast<std::size_t>(d)];
        const std::uint32_t dBit = 1u << d;
        if (allGroups(dBit)) {
            add(d, r.lessPairingWithWInAGroup);
            add(d, r.twoOver);
        }
        if (onePair(dBit)) {
            add(d, r.lessCompleting);
        }
        const bool lessGroups = r.oneOver != 0;
        const bool lessPair = (r.forms & Region::kLessPairAndGroups) != 0;
        for (std::uint32_t left = notGroups & ~dBit; left != 0; left &= left - 1) {
            // The wait lies in region s.
            const int s = std::countr_zero(left);
            const Region& other = *regions[static_cast<std::size_t>(s)];
            const std::uint32_t both = dBit | 1u << s;
            if (allGroups(both)) {
                if (lessGroups) {
                    // The pair and groups with w in a group, or, with a lone
                    // tile over in each of the two, the one not discarded
                    // (the two regions are met both ways round).
                    add(s, static_cast<std::uint16_t>(other.pairingWithWInAGroup | other.oneOver));
                }
                if (lessPair) {
                    add(s, other.completing);
                }
            }
            if (lessGroups && onePair(both)) {
                add(s, other.completing);
            }
        }
    }
    kinds = found;
    return true;
}

} // namespace tov::mj
