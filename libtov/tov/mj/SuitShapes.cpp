#include "tov/mj/SuitShapes.h"

#include <algorithm>

namespace tov::mj {

namespace {

constexpr int kFields = 5; // groups 0..kMaxGroups per pair block
constexpr std::uint32_t kFieldMask = 7;
constexpr std::uint32_t kBlockMask = (1u << (3 * kFields)) - 1;
// Fields of groups 0..3 in both blocks: those that can take one more group.
constexpr std::uint32_t kBelowMaxGroups = ((1u << 12) - 1) | (((1u << 12) - 1) << 15);
constexpr SuitShapes::Entry kNothing = 1; // no tiles: no groups, no shapes, no pair
constexpr int kMaxField = SuitShapes::kMaxShapes + 1;

SuitShapes::Entry fieldMax(SuitShapes::Entry a, SuitShapes::Entry b)
{
    SuitShapes::Entry out = 0;
    for (int f = 0; f < 2 * kFields; ++f) {
        std::uint32_t x = (a >> (3 * f)) & kFieldMask;
        std::uint32_t y = (b >> (3 * f)) & kFieldMask;
        out |= std::max(x, y) << (3 * f);
    }
    return out;
}

SuitShapes::Entry withGroup(SuitShapes::Entry e)
{
    return (e & kBelowMaxGroups) << 3;
}

SuitShapes::Entry withShape(SuitShapes::Entry e)
{
    SuitShapes::Entry out = 0;
    for (int f = 0; f < 2 * kFields; ++f) {
        std::uint32_t x = (e >> (3 * f)) & kFieldMask;
        if (x != 0) {
            out |= std::min<std::uint32_t>(x + 1, kMaxField) << (3 * f);
        }
    }
    return out;
}

SuitShapes::Entry withPair(SuitShapes::Entry e)
{
    return (e & kBlockMask) << (3 * kFields);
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

// Built before main runs, so that no game pays for it on its first count.
[[maybe_unused]] const SuitShapes& g_builtAtStart = SuitShapes::instance();

} // namespace

const SuitShapes& SuitShapes::instance()
{
    static const SuitShapes shapes;
    return shapes;
}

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
    buildNumbers();
    buildHonours();
}

std::uint32_t SuitShapes::rank(const std::uint8_t* counts) const
{
    int tiles = 0;
    for (int i = 0; i < kNumbers; ++i) {
        tiles += counts[i];
    }
    std::uint32_t index = m_offsets[static_cast<std::size_t>(tiles)];
    for (int i = 0; i + 1 < kNumbers; ++i) {
        index += m_ranks[static_cast<std::size_t>(i)][static_cast<std::size_t>(tiles)][counts[i]];
        tiles -= counts[i];
    }
    return index;
}

void SuitShapes::buildNumbers()
{
    // Every vector of a sum is filled after all smaller sums, which hold
    // everything its lowest tile's choices leave behind: that tile stays
    // alone, or is the lowest of a triplet, a sequence, the pair or a
    // partial shape.
    std::array<std::uint8_t, kNumbers + 2> c {};
    auto fill = [&]() {
        int low = 0;
        while (low < kNumbers && c[static_cast<std::size_t>(low)] == 0) {
            ++low;
        }
        if (low == kNumbers) {
            m_numbers[rank(c.data())] = kNothing;
            return;
        }
        auto at = [&](int i) -> std::uint8_t& { return c[static_cast<std::size_t>(i)]; };
        auto lookup = [&]() { return m_numbers[rank(c.data())]; };
        Entry best = 0;
        --at(low);
        best = fieldMax(best, lookup());
        if (at(low) >= 2) {
            at(low) -= 2;
            best = fieldMax(best, withGroup(lookup()));
            at(low) += 2;
        }
        if (at(low) >= 1) {
            --at(low);
            Entry rest = lookup();
            best = fieldMax(best, withPair(rest));
            best = fieldMax(best, withShape(rest));
            ++at(low);
        }
        if (low + 1 < kNumbers && at(low + 1) > 0) {
            --at(low + 1);
            best = fieldMax(best, withShape(lookup()));
            if (low + 2 < kNumbers && at(low + 2) > 0) {
                --at(low + 2);
                best = fieldMax(best, withGroup(lookup()));
                ++at(low + 2);
            }
            ++at(low + 1);
        }
        if (low + 2 < kNumbers && at(low + 2) > 0) {
            --at(low + 2);
            best = fieldMax(best, withShape(lookup()));
            ++at(low + 2);
        }
        ++at(low);
        m_numbers[rank(c.data())] = best;
    };
    for (int sum = 0; sum <= kMaxSuitTiles; ++sum) {
        // Every vector of counts 0..4 over the nine numbers with this sum.
        auto walk = [&](auto& self, int i, int left) -> void {
            if (i == kNumbers - 1) {
                if (left <= kMaxCopies) {
                    c[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(left);
                    fill();
                }
                return;
            }
            for (int n = 0; n <= std::min(left, kMaxCopies); ++n) {
                c[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
                self(self, i + 1, left - n);
            }
        };
        walk(walk, 0, sum);
    }
}

void SuitShapes::buildHonours()
{
    // One honour kind held n times: alone, a triplet, the pair or a pair shape.
    std::array<Entry, kMaxCopies + 1> kind {};
    kind[0] = kNothing;
    for (int n = 1; n <= kMaxCopies; ++n) {
        Entry best = kind[static_cast<std::size_t>(n - 1)];
        if (n >= 3) {
            best = fieldMax(best, withGroup(kind[static_cast<std::size_t>(n - 3)]));
        }
        if (n >= 2) {
            best = fieldMax(best, withPair(kind[static_cast<std::size_t>(n - 2)]));
            best = fieldMax(best, withShape(kind[static_cast<std::size_t>(n - 2)]));
        }
        kind[static_cast<std::size_t>(n)] = best;
    }
    for (int two = 0; two <= kHonours; ++two) {
        for (int three = 0; two + three <= kHonours; ++three) {
            for (int four = 0; two + three + four <= kHonours; ++four) {
                Fields all = unpack(kNothing);
                for (int i = 0; i < two; ++i) {
                    all = combine(all, unpack(kind[2]));
                }
                for (int i = 0; i < three; ++i) {
                    all = combine(all, unpack(kind[3]));
                }
                for (int i = 0; i < four; ++i) {
                    all = combine(all, unpack(kind[4]));
                }
                m_honours[static_cast<std::size_t>(
                    two * kHonourKeys[2] + three * kHonourKeys[3] + four * kHonourKeys[4])]
                    = pack(all);
            }
        }
    }
}

int SuitShapes::regularCount(const Entry* entries, int n, int groupsNeeded)
{
    Fields all = unpack(kNothing);
    for (int i = 0; i < n; ++i) {
        if (entries[i] != kNothing) {
            all = combine(all, unpack(entries[i]));
        }
    }
    int best = 1 << 20;
    for (int pair = 0; pair < 2; ++pair) {
        for (int g = 0; g <= groupsNeeded; ++g) {
            int shapes = all.shapes[pair][g];
            if (shapes >= 0) {
                int open = groupsNeeded - g;
                best = std::min(best, 2 * open - std::min(shapes, open) - pair);
            }
        }
    }
    return best;
}

} // namespace tov::mj
