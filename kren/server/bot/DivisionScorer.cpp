/*
 * Finds the highest score for dividing up to fourteen tiles into groups, partial shapes and at
 * most one head pair. Each suit, with every honour kind as its own suit, is walked recursively,
 * and its best scores are kept by role: above, at or below the highest suit holding a group, and
 * likewise for shapes. The suits are then joined from the highest down, first without a head pair
 * and then with each possible one. Scans are kept per thread under keys made from tile counts,
 * which hold for one set of weights, so best() must select the cache before scan() uses it.
 */
#include "kren/server/bot/DivisionScorer.h"

#include "tov/mj/Tile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>

namespace kren::server::bot {

namespace {

constexpr int kNumberKinds = 27;
constexpr int kKinds = 34;
constexpr int kMaxTiles = 14;
constexpr int kMaxCopies = 4;
// Marks a role no division can fill. It is recognised by equality, so it must be tested before
// anything is added to it.
constexpr int kImpossible = INT_MIN / 4;

// A suit's role in a division, for its groups and again for its shapes:
// above the highest suit holding one, that suit, or below it.
enum Role { kAbove, kTop, kBelow, kRoles };
using RoleScores = DivisionScorer::RoleScores; // [groups][shapes]
using ShapeScores = DivisionScorer::ShapeScores;

// Entries kept by key in a table of fixed room: a few slots from the key's
// home, else the home slot is overwritten. Which slots hold an entry is a
// bit set; the slots themselves are left unwritten until used, so that a
// thread's first scorer pays only for the slots it fills.
template<class Value, std::size_t kSlots> class KeptByKey {
public:
    // The entries are left uninitialised, so a slot may be read only after its bit in m_used has
    // been tested.
    KeptByKey()
        : m_entries(new Entry[kSlots])
    {
    }

    const Value* find(std::uint32_t key) const
    {
        const std::size_t home = slot(key);
        for (std::size_t probe = 0; probe < kProbes; ++probe) {
            const std::size_t at = (home + probe) % kSlots;
            // keep() fills the first free slot from the key's home and entries are never removed
            // singly, so a free slot proves that the key is absent.
            if (!used(at)) {
                return nullptr;
            }
            if (m_entries[at].key == key) {
                return &m_entries[at].value;
            }
        }
        return nullptr;
    }
    // The returned reference points into the table, and a later keep() may overwrite that slot.
    // Callers must copy the value if they need it beyond that.
    const Value& keep(std::uint32_t key, const Value& value)
    {
        // If all four probed slots hold other keys, chosen stays at home and that entry is lost,
        // which costs a new scan but never a wrong result.
        const std::size_t home = slot(key);
        std::size_t chosen = home;
        for (std::size_t probe = 0; probe < kProbes; ++probe) {
            const std::size_t at = (home + probe) % kSlots;
            if (!used(at) || m_entries[at].key == key) {
                chosen = at;
                break;
            }
        }
        m_used[chosen / 64] |= std::uint64_t { 1 } << (chosen % 64);
        m_entries[chosen].key = key;
        m_entries[chosen].value = value;
        return m_entries[chosen].value;
    }
    // Dropping the bits is enough, because stale entries behind them are no longer read.
    void clear() { m_used.fill(0); }

private:
    static constexpr std::size_t kProbes = 4;
    struct Entry {
        std::uint32_t key;
        Value value;
    };
    // The unsigned product wraps at 32 bits, and the shift drops its lowest eight bits before the
    // remainder is taken.
    static std::size_t slot(std::uint32_t key) { return (key * 2654435761u >> 8) % kSlots; }
    bool used(std::size_t at) const { return ((m_used[at / 64] >> (at % 64)) & 1) != 0; }
    std::unique_ptr<Entry[]> m_entries;
    // One bit per slot in 64-bit words, so kSlots has to be a multiple of 64.
    std::array<std::uint64_t, kSlots / 64> m_used {};
};

using ShapeMemo = KeptByKey<ShapeScores, 4096>;

} // namespace

class DivisionScorer::ScanCache {
public:
    // The calling thread's cache, emptied when these weights differ from
    // the ones its entries were found with.
    static ScanCache& forThread(const std::array<int, 5>& weights)
    {
        thread_local std::unique_ptr<ScanCache> cache;
        if (cache == nullptr) {
            cache = std::make_unique<ScanCache>();
        }
        cache->use(weights);
        return *cache;
    }

    void use(const std::array<int, 5>& weights)
    {
        // Both tables store finished scores and their keys leave the weights out, so a change of
        // weights must empty both.
        if (weights != m_weights) {
            m_weights = weights;
            m_roles.clear();
            m_shapes.clear();
        }
    }

    KeptByKey<RoleScores, 4096> m_roles;
    ShapeMemo m_shapes;

private:
    std::array<int, 5> m_weights {};
};

namespace {

// Every division of one suit's tiles that the walk can reach, by role.
class SuitScan {
public:
    SuitScan(const int* counts, int kinds, bool numbers, int group, int pair, int twoSided, int closed,
        int edge, ShapeMemo& memo)
        : m_kinds(kinds)
        , m_numbers(numbers)
        , m_group(group)
        , m_pair(pair)
        , m_twoSided(twoSided)
        , m_closed(closed)
        , m_edge(edge)
        , m_memo(memo)
    {
        std::copy(counts, counts + kinds, m_counts.begin());
        for (auto& row : m_best) {
            row.fill(kImpossible);
        }
    }

    // Returns a reference to a member, so the result must be copied while the scan object is still
    // alive.
    const RoleScores& run()
    {
        placeGroups(0, 0, -1);
        return m_best;
    }

private:
    // Tests only the two following kinds; the caller checks that kind k itself is held.
    bool runFrom(int k) const { return m_numbers && k <= 6 && m_counts[k + 1] > 0 && m_counts[k + 2] > 0; }

    // Tells whether the tiles left over still hold a triplet or run starting at the given kind or
    // higher. shapeFrom() does the same for partial shapes.
    bool groupFrom(int first) const
    {
        for (int k = std::max(first, 0); k < m_kinds; ++k) {
            if (m_counts[static_cast<std::size_t>(k)] >= 3
                || (m_counts[static_cast<std::size_t>(k)] > 0 && runFrom(k))) {
                return true;
            }
        }
        return false;
    }

    bool shapeFrom(int first) const
    {
        for (int k = std::max(first, 0); k < m_kinds; ++k) {
            const int held = m_counts[static_cast<std::size_t>(k)];
            if (held >= 2) {
                return true;
            }
            if (held > 0 && m_numbers
                && ((k <= 7 && m_counts[static_cast<std::size_t>(k + 1)] > 0)
                    || (k <= 6 && m_counts[static_cast<std::size_t>(k + 2)] > 0))) {
                return true;
            }
        }
        return false;
    }

    // Groups whose first kind is k or higher: at most one triplet and any
    // number of runs from each kind, each choice of them once.
    void placeGroups(int k, int groups, int top)
    {
        if (k == m_kinds) {
            // Decides which roles this choice of groups may fill. As the highest suit with a
            // group, nothing more may fit from the last group's first kind upwards; as a suit
            // above it, no group may fit at all. Below it everything is allowed, since the
            // division already has a higher group.
            std::array<bool, kRoles> roles {};
            roles[kBelow] = true;
            roles[kTop] = groups > 0 && !groupFrom(top);
            roles[kAbove] = groups == 0 && !groupFrom(0);
            // The shapes depend only on what the groups left, which many
            // choices of groups (and many suits scanned) have in common.
            const ShapeScores& shapes = shapeScores();
            for (int g = 0; g < kRoles; ++g) {
                if (!roles[static_cast<std::size_t>(g)]) {
                    continue;
                }
                for (int h = 0; h < kRoles; ++h) {
                    const int add = shapes[static_cast<std::size_t>(h)];
                    if (add != kImpossible) {
                        int& best = m_best[static_cast<std::size_t>(g)][static_cast<std::size_t>(h)];
                        best = std::max(best, m_group * groups + add);
                    }
                }
            }
            return;
        }
        const auto at = static_cast<std::size_t>(k);
        const int held = m_counts[at];
        if (held == 0) {
            placeGroups(k + 1, groups, top);
            return;
        }
        const bool runs = m_numbers && k <= 6;
        // With at most four copies of a kind, a second triplet cannot occur. With four of one
        // number and one each of the next two, the triplet leaves one copy, so a triplet and a run
        // can start from the same kind.
        for (int triplet = 0; triplet <= (held >= 3 ? 1 : 0); ++triplet) {
            const int most = runs ? std::min({ held - 3 * triplet, m_counts[at + 1], m_counts[at + 2] }) : 0;
            for (int sequences = 0; sequences <= most; ++sequences) {
                // The tiles are taken before the recursion and given back after it, so each choice
                // starts from the same counts and the suit is whole again at the end.
                m_counts[at] -= 3 * triplet + sequences;
                m_counts[at + 1] -= sequences;
                m_counts[at + 2] -= sequences;
                const int placed = triplet + sequences;
                // The kinds are visited in rising order, so top ends as the highest first kind of
                // any group placed.
                placeGroups(k + 1, groups + placed, placed > 0 ? k : top);
                m_counts[at] += 3 * triplet + sequences;
                m_counts[at + 1] += sequences;
                m_counts[at + 2] += sequences;
            }
        }
    }

    const ShapeScores& shapeScores()
    {
        std::uint32_t key = 0;
        // Each count is one base 5 digit, which is unambiguous because best() refuses more than
        // four copies. Nine digits stay below 5^9 = 1953125, so the key fits 32 bits.
        for (int k = 0; k < m_kinds; ++k) {
            key = key * 5 + static_cast<std::uint32_t>(m_counts[static_cast<std::size_t>(k)]);
        }
        // The low digit separates number suits from honours. Two copies of an honour give 2 * 2 +
        // 0 + 2 = 6, two 9s alone in a number suit give 7. The suit itself is left out, so the
        // three number suits share entries.
        key = key * 2 + (m_numbers ? 1u : 0u) + 2; // never 0
        if (const ShapeScores* known = m_memo.find(key)) {
            return *known;
        }
        // m_shapeBest is scratch space reused for each new key, so it has to be reset before the
        // walk.
        m_shapeBest.fill(kImpossible);
        placeShapes(0, 0, -1, 0);
        return m_memo.keep(key, m_shapeBest);
    }

    // Partial shapes on what the groups left, the same way: pairs, two in a
    // row and two with a gap from each kind.
    void placeShapes(int k, int shapes, int top, int score)
    {
        // The same role rules apply as for groups. With the default weights, a lone 1, 2, 4 scores
        // 3000 for the edge shape 1-2 or 5000 for the closed shape 2-4, so the top role keeps
        // 5000. The above role stays impossible, as a shape could still be placed.
        if (k == m_kinds) {
            std::array<bool, kRoles> roles {};
            roles[kBelow] = true;
            roles[kTop] = shapes > 0 && !shapeFrom(top);
            roles[kAbove] = shapes == 0 && !shapeFrom(0);
            for (int s = 0; s < kRoles; ++s) {
                if (roles[static_cast<std::size_t>(s)]) {
                    int& best = m_shapeBest[static_cast<std::size_t>(s)];
                    best = std::max(best, score);
                }
            }
            return;
        }
        const auto at = static_cast<std::size_t>(k);
        const int held = m_counts[at];
        if (held == 0) {
            placeShapes(k + 1, shapes, top, score);
            return;
        }
        const bool row = m_numbers && k <= 7;
        const bool gap = m_numbers && k <= 6;
        // A row from the first or the eighth number is an edge shape.
        const int rowScore = (k == 0 || k == 7) ? m_edge : m_twoSided;
        // Pairs, rows and gaps share the copies of this kind, so each inner limit counts only what
        // the outer choices left. All combinations are tried, including placing nothing, because a
        // shape here can take a tile that scores more elsewhere.
        for (int pairs = 0; 2 * pairs <= held; ++pairs) {
            const int afterPairs = held - 2 * pairs;
            const int mostRows = row ? std::min(afterPairs, m_counts[at + 1]) : 0;
            for (int rows = 0; rows <= mostRows; ++rows) {
                const int mostGaps = gap ? std::min(afterPairs - rows, m_counts[at + 2]) : 0;
                for (int gaps = 0; gaps <= mostGaps; ++gaps) {
                    const int placed = pairs + rows + gaps;
                    m_counts[at] -= 2 * pairs + rows + gaps;
                    m_counts[at + 1] -= rows;
                    m_counts[at + 2] -= gaps;
                    placeShapes(k + 1, shapes + placed, placed > 0 ? k : top,
                        score + pairs * m_pair + rows * rowScore + gaps * m_closed);
                    m_counts[at] += 2 * pairs + rows + gaps;
                    m_counts[at + 1] += rows;
                    m_counts[at + 2] += gaps;
                }
            }
        }
    }

    // Two kinds past the suit's last, always empty, so that runs and shapes
    // from its last kinds read nothing.
    std::array<int, 9 + 2> m_counts {};
    int m_kinds;
    bool m_numbers;
    int m_group;
    int m_pair;
    int m_twoSided;
    int m_closed;
    int m_edge;
    ShapeMemo& m_memo;
    ShapeScores m_shapeBest {};
    RoleScores m_best;
};

struct Suit {
    int first;
    int kinds;
};

// Suits 0 to 2 start at kinds 0, 9 and 18 with nine kinds each, and suits 3 to 9 hold one honour
// kind each, from 27 to 33.
constexpr std::array<Suit, 3 + kKinds - kNumberKinds> kSuits = [] {
    std::array<Suit, 3 + kKinds - kNumberKinds> suits {};
    for (int s = 0; s < 3; ++s) {
        suits[static_cast<std::size_t>(s)] = { 9 * s, 9 };
    }
    for (int h = 0; h < kKinds - kNumberKinds; ++h) {
        suits[static_cast<std::size_t>(3 + h)] = { kNumberKinds + h, 1 };
    }
    return suits;
}();

// Must agree with kSuits: kind 26 gives suit 2, kind 27 gives suit 3 and kind 33 gives suit 9.
constexpr int suitOf(int kind)
{
    return kind < kNumberKinds ? kind / 9 : 3 + kind - kNumberKinds;
}

} // namespace

// The five weights are read by position later: group, pair, two-sided, closed, edge. The cache
// stays null until best() sets it.
DivisionScorer::DivisionScorer(const ai::Weights& weights)
    : m_cache(nullptr)
    , m_weights { weights[ai::weight::kGroup], weights[ai::weight::kPair], weights[ai::weight::kTwoSided],
        weights[ai::weight::kClosed], weights[ai::weight::kEdge] }
{
}

const DivisionScorer::RoleScores& DivisionScorer::scan(const int* counts, int suit)
{
    const Suit& s = kSuits[static_cast<std::size_t>(suit)];
    // The counts in base 5 above the suit's number plus one, never 0.
    std::uint32_t key = 0;
    for (int k = s.first; k < s.first + s.kinds; ++k) {
        key = key * 5 + static_cast<std::uint32_t>(counts[k]);
    }
    // The suit number plus one is at most 10 and fits below the factor 16. Two copies of the first
    // honour give 2 * 16 + 3 + 1 = 36.
    key = key * 16 + static_cast<std::uint32_t>(suit) + 1;
    if (const RoleScores* known = m_cache->m_roles.find(key)) {
        return *known;
    }
    const RoleScores found = SuitScan(counts + s.first, s.kinds, suit < 3, m_weights[0], m_weights[1],
        m_weights[2], m_weights[3], m_weights[4], m_cache->m_shapes)
                                 .run();
    return m_cache->m_roles.keep(key, found);
}

// Returns false and leaves the score untouched for input it does not handle: more than fourteen
// tiles, a null tile, a kind of 34 or above, or a fifth copy.
bool DivisionScorer::best(const tov::mj::Tiles& tiles, int& score)
{
    if (tiles.size() > static_cast<std::size_t>(kMaxTiles)) {
        return false;
    }
    // Fetched anew on each call, because the cache belongs to the calling thread and another
    // scorer there may have changed its weights.
    m_cache = &ScanCache::forThread(m_weights);
    std::array<int, kKinds> counts {};
    for (const tov::mj::Tile* t : tiles) {
        if (t == nullptr || t->kind() >= kKinds) {
            return false;
        }
        if (++counts[static_cast<std::size_t>(t->kind())] > kMaxCopies) {
            return false;
        }
    }
    std::array<RoleScores, kSuits.size()> plain;
    std::array<bool, kSuits.size()> held {};
    for (std::size_t s = 0; s < kSuits.size(); ++s) {
        for (int k = kSuits[s].first; k < kSuits[s].first + kSuits[s].kinds; ++k) {
            held[s] = held[s] || counts[static_cast<std::size_t>(k)] > 0;
        }
        // Entries of plain for suits without tiles are never filled, so held must be tested before
        // plain is read. The scan result is copied here because later scans may overwrite its
        // slot.
        if (held[s]) {
            plain[s] = scan(counts.data(), static_cast<int>(s));
        }
    }
    // Suits from the highest down; a state says whether the suit of the
    // highest group, and that of the highest shape, are already behind.
    const auto join = [&](int pairSuit, const RoleScores& paired) {
        std::array<std::array<int, 2>, 2> reach {};
        for (auto& row : reach) {
            row.fill(kImpossible);
        }
        // The indices of reach are the group flag and then the shape flag. The walk begins with
        // neither behind it and a score of 0.
        reach[0][0] = 0;
        for (int s = static_cast<int>(kSuits.size()) - 1; s >= 0; --s) {
            if (!held[static_cast<std::size_t>(s)]) {
                continue;
            }
            const RoleScores& roles = s == pairSuit ? paired : plain[static_cast<std::size_t>(s)];
            std::array<std::array<int, 2>, 2> next {};
            for (auto& row : next) {
                row.fill(kImpossible);
            }
            for (int gPast = 0; gPast < 2; ++gPast) {
                for (int sPast = 0; sPast < 2; ++sPast) {
                    const int here = reach[static_cast<std::size_t>(gPast)][static_cast<std::size_t>(sPast)];
                    if (here == kImpossible) {
                        continue;
                    }
                    for (int g = 0; g < kRoles; ++g) {
                        // Until the highest group's suit is passed, a suit can only be above it or
                        // be it; afterwards it can only be below. The shape role follows the same
                        // rule on its own, so the two highest suits may differ.
                        if ((gPast == 1) != (g == kBelow)) {
                            continue;
                        }
                        for (int h = 0; h < kRoles; ++h) {
                            if ((sPast == 1) != (h == kBelow)) {
                                continue;
                            }
                            const int add = roles[static_cast<std::size_t>(g)][static_cast<std::size_t>(h)];
                            if (add == kImpossible) {
                                continue;
                            }
                            // A suit in the above role leaves its flag at 0; the top and below
                            // roles set it to 1.
                            int& to = next[g == kAbove ? 0 : 1][h == kAbove ? 0 : 1];
                            to = std::max(to, here + add);
                        }
                    }
                }
            }
            reach = next;
        }
        // All four end states count, since a division may have no groups, no shapes or neither.
        int top = kImpossible;
        for (const auto& row : reach) {
            for (int v : row) {
                top = std::max(top, v);
            }
        }
        return top;
    };
    // No pair, then each kind held twice or more as the pair.
    int most = join(-1, plain[0]);
    for (int k = 0; k < kKinds; ++k) {
        if (counts[static_cast<std::size_t>(k)] < 2) {
            continue;
        }
        // The pair is lifted out only for this scan and put back before the next kind. A suit that
        // held nothing else still counts as held and scans as empty, adding 0.
        counts[static_cast<std::size_t>(k)] -= 2;
        const int suit = suitOf(k);
        // Held by value, because the reference from scan() points into a cache slot that a later
        // scan can reuse.
        const RoleScores paired = scan(counts.data(), suit);
        counts[static_cast<std::size_t>(k)] += 2;
        const int withPair = join(suit, paired);
        // With the default weights, three of one honour and two of another give 10000 + 4000 =
        // 14000 when the two are the head pair. Taking the head pair from the three leaves one
        // tile over and only 4000 + 4000 = 8000.
        if (withPair != kImpossible) {
            most = std::max(most, withPair + m_weights[1]);
        }
    }
    // The evaluator's best starts at 0 before any division is scored.
    score = std::max(0, most);
    return true;
}

} // namespace kren::server::bot
