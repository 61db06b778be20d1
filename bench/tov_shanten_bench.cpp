// Shanten counting over two sets of hands (fixed seeds), 13-tile hands
// between turns, 14-tile hands after a draw, and the division enumeration
// alone. Computer players count up to 14 hands per decision inside one 16 ms
// frame.
//   Shanten/random: 20 000 random hands from a full wall, 13 and 14 tiles in
//   turn, on a concealed seat (/0: every form) and on a seat with a called
//   group (/1: 10 and 11 tiles, regular form only). Random hands are almost
//   never ready.
//   Shanten/readyHeavy: the same seats over 20 000 hands built complete and
//   then short of or swapped for a tile or two (tests/tov/mj/ReadyHeavyHands.h):
//   about half ready or complete, with near-ready shapes, kinds held four
//   times, seven pairs and thirteen orphans, as real play holds.
// Each prints "hands/s" beside "baseline" (the same hands through a derived
// evaluator, which walks every division: the enumeration the fast paths
// must match, *Reference below), "table_lookup" (the same hands through a
// per-suit table-lookup counter, TableLookupCounter below, which counts the
// minimum only: the peer figure) with "vs_table_lookup" (the evaluator's
// rate over the peer's, the two timed in turn five times and the best of
// each kept, since this machine's speed varies by a third from one minute
// to the next; "best_hands/s" is the evaluator's best of those five) and
// "table_lookup_differs" (hands whose minimum it reads
// otherwise; 0), and "target": on the ready-heavy set 4 M hands/s
// concealed and 10 M with a called group; on random hands 3 M and 8 M.
// "ready_%" is the share of the set at or below ready. Before the ready
// hands were read from the counts, the ready-heavy set ran at about 0.30 M
// hands/s concealed and 0.42 M with a called group (every ready or
// complete hand walked its divisions). With the readings listed by a
// search of each suit's covers: ready-heavy 1.0 to 1.3 M concealed and 1.3
// to 1.9 M with a called group, 0.50 to 0.54 and 0.4 to 0.45 of the table
// lookup. Last measured, with each suit's covers read from a table
// (release build, load average about 1): ready-heavy 1.6 to 2.7 M
// concealed and 3.8 to 4.2 M with a called group, 0.69 to 0.93 and 0.78 to
// 0.86 of the table lookup (2.7 to 3.1 M and 4.4 to 5.4 M); random 15 to 18
// M and 18 to 24 M, 5.8 to 6.0 and 3.3 to 3.7 times the table lookup. A
// ready hand cost about 0.4 us for thirteen tiles and 0.65 to 1 us for
// fourteen, most of it in listing every reading at 0 and -1 for the riichi
// discards and the kan kinds; a hand that is not ready 60 to 110 ns.
// Now a count reads a ready hand only until its live-wait flag is known
// and leaves the riichi discards and kan kinds to the first ask, which few
// counts have (a seat asks when it may declare riichi or is in riichi);
// "with_results_read" is the rate when every count's are asked for as
// well, and pays for the readings twice. Measured so (load about 1, three
// runs): ready-heavy 3.4 to 4.3 M concealed and 4.3 to 5.4 M with a called
// group, 1.69 to 1.86 and 1.14 to 1.41 times the table lookup; with every
// result read 1.2 to 1.9 M and 1.9 to 2.5 M. A ready hand then still cost
// 240 to 310 ns finding its first live reading, a hand that is not ready 50
// to 85 ns. Now such a count asks the seat about the kinds the ready hand
// waits on, read from per-suit tables (tov/mj/ReadyWaits.h), and the kan
// kinds are listed when first read. Measured so (load 1 to 3, three runs,
// "best_hands/s"): ready-heavy 6.5 to 7.1 M concealed and 8.7 to 10.2 M
// with a called group, 2.2 to 2.4 and 1.73 to 1.93 times the table lookup
// ("hands/s" 5.2 to 7.0 M and 7.3 to 9.5 M); with every result read 2.0 to
// 2.3 M and 2.7 to 3.3 M; random 15 to 17 M and 18 to 23 M.

#include "tov/mj/Config.h"
#include "tov/mj/Divider.h"
#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/ShantenSeat.h"

#include "mj/ReadyHeavyHands.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <type_traits>
#include <vector>

using namespace tov::mj;

namespace {

constexpr int kHands = 10000;

// The enumeration with the evaluator's stage hooks and no leaf work.
class BareDivider : public Divider {
public:
    long leaves = 0;

protected:
    void onPairChosen() override { divideMelds(0); }
    void onMeldsDone() override { dividePartials(0); }
    void onPartialsDone() override { ++leaves; }
};

const std::vector<Tiles>& hands(std::size_t size)
{
    static std::vector<Tiles> sets[15];
    std::vector<Tiles>& set = sets[size];
    if (set.empty()) {
        Config rules;
        rules.setRedFives(1, 5);
        Tiles wall;
        rules.makeWall(wall);
        std::vector<const Tile*> tiles(wall.begin(), wall.end());
        std::mt19937 random(static_cast<std::uint32_t>(1000 + size));
        for (int i = 0; i < kHands; ++i) {
            std::shuffle(tiles.begin(), tiles.end(), random);
            Tiles hand;
            for (std::size_t k = 0; k < size; ++k) {
                hand.add(tiles[k]);
            }
            set.push_back(hand);
        }
    }
    return set;
}

void countHands(benchmark::State& state)
{
    const std::vector<Tiles>& set = hands(static_cast<std::size_t>(state.range(0)));
    // A real seat with nothing on the table, as the computer players count.
    Player seat;
    Shanten evaluator(seat);
    long sum = 0;
    for (auto _ : state) {
        for (const Tiles& hand : set) {
            sum += evaluator.count(hand);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set.size()));
    state.counters["time/hand"] = benchmark::Counter(static_cast<double>(set.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void divideHands(benchmark::State& state)
{
    const std::vector<Tiles>& set = hands(static_cast<std::size_t>(state.range(0)));
    BareDivider divider;
    for (auto _ : state) {
        for (const Tiles& hand : set) {
            divider.reset(hand.plainCopy());
            divider.dividePairs();
            divider.divideMelds(0);
        }
    }
    benchmark::DoNotOptimize(divider.leaves);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set.size()));
    state.counters["time/hand"] = benchmark::Counter(static_cast<double>(set.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["leaves/hand"] = static_cast<double>(divider.leaves)
        / (static_cast<double>(state.iterations()) * static_cast<double>(set.size()));
}

// A seat with one called group: a tile is live while the division and the
// group hold fewer than four of its kind, and a division's wait is read by
// the seat's rule (as the game's seat reads it).
class CalledGroupSeat : public ShantenSeat {
public:
    bool isTileLive(const Shanten& evaluator, const Tile* tile) override
    {
        return tile != nullptr && evaluator.countInDivision(tile) + m_group.count(tile) < 4;
    }
    bool hasLiveWait(const Shanten& evaluator) override
    {
        if (evaluator.partials().size() == 1) {
            const Tiles& shape = evaluator.partials().front().tiles;
            const Tile* a = shape[0];
            const Tile* b = shape[1];
            if (a->sameKind(b)) {
                return isTileLive(evaluator, a);
            }
            if (b->sameKind(a->next(1))) {
                return isTileLive(evaluator, a->next(-1)) || isTileLive(evaluator, b->next(1));
            }
            return isTileLive(evaluator, a->next(1));
        }
        if (evaluator.size() == 0) {
            return true;
        }
        return std::any_of(evaluator.tiles().begin(), evaluator.tiles().end(),
            [&](const Tile* t) { return isTileLive(evaluator, t); });
    }
    bool isConcealed() const override { return false; }
    const Tiles& concealedTiles() const override { return m_none; }

private:
    Tiles m_group { "7z7z7z" };
    Tiles m_none;
};

constexpr int kSetHands = 20000;

const std::vector<Tiles>& randomHands(bool called)
{
    static std::vector<Tiles> sets[2];
    std::vector<Tiles>& set = sets[called ? 1 : 0];
    if (set.empty()) {
        Config rules;
        rules.setRedFives(1, 5);
        Tiles wall;
        rules.makeWall(wall);
        std::vector<const Tile*> tiles(wall.begin(), wall.end());
        std::mt19937 random(called ? 2027u : 2026u);
        for (int i = 0; i < kSetHands; ++i) {
            std::shuffle(tiles.begin(), tiles.end(), random);
            const std::size_t size = (called ? 10u : 13u) + static_cast<std::size_t>(i % 2);
            Tiles hand;
            for (std::size_t k = 0; k < size; ++k) {
                hand.add(tiles[k]);
            }
            set.push_back(hand);
        }
    }
    return set;
}

const std::vector<Tiles>& readyHeavyHands(bool called)
{
    static std::vector<Tiles> sets[2];
    std::vector<Tiles>& set = sets[called ? 1 : 0];
    if (set.empty()) {
        qvtest::ReadyHeavyHands maker(called ? 3027u : 3026u);
        for (int i = 0; i < kSetHands; ++i) {
            set.push_back(maker.next((called ? 10u : 13u) + static_cast<std::size_t>(i % 2)));
        }
    }
    return set;
}

class EveryDivision : public Shanten {
public:
    using Shanten::Shanten;
};

// Hands per second of `count` over the set, timed for `seconds`.
template<class Count>
double handsPerSecond(const std::vector<Tiles>& set, const Count& count, double seconds = 0.5)
{
    long sum = 0;
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    std::chrono::duration<double> took {};
    do {
        for (const Tiles& hand : set) {
            sum += count(hand);
        }
        ++rounds;
        took = std::chrono::steady_clock::now() - start;
    } while (took.count() < seconds);
    benchmark::DoNotOptimize(sum);
    return static_cast<double>(rounds) * static_cast<double>(set.size()) / took.count();
}

// Hands per second through a derived evaluator (every division walked),
// measured once per set, as the baseline printed beside each figure.
double referenceRate(const std::vector<Tiles>& set, ShantenSeat& seat)
{
    EveryDivision evaluator(seat);
    return handsPerSecond(set, [&](const Tiles& hand) { return evaluator.count(hand); });
}

// The peer figure: a table-lookup counter of the usual kind, which counts
// the minimum only. Per number suit, for every vector of counts (base 5,
// numbers 1 to 9), and for the honours (base 5 over the seven kinds), it
// keeps the most partial shapes beside each number of groups (0 to 4), with
// and without the pair, over every cut of the tiles; a hand joins its four
// entries and reads the lowest 2 (g - m) - min(p, g - m) - pair, and when
// concealed also seven pairs and thirteen orphans from its counts.
class TableLookupCounter {
public:
    TableLookupCounter()
        : m_numbers(kNumberVectors)
        , m_honours(kHonourVectors)
    {
        build(m_numbers, 9, true);
        build(m_honours, 7, false);
    }

    int count(const Tiles& hand, bool concealed) const
    {
        std::array<std::uint8_t, 34> counts {};
        for (const Tile* t : hand) {
            ++counts[static_cast<std::size_t>(t->kind())];
        }
        std::array<std::uint32_t, 4> index {};
        for (int k = 0; k < 34; ++k) {
            const int suit = k < 27 ? k / 9 : 3;
            index[static_cast<std::size_t>(suit)]
                = index[static_cast<std::size_t>(suit)] * 5 + counts[static_cast<std::size_t>(k)];
        }
        Entry joined = m_honours[index[3]];
        for (int s = 0; s < 3; ++s) {
            joined = join(joined, m_numbers[index[static_cast<std::size_t>(s)]]);
        }
        const int groups = static_cast<int>(hand.size() / 3);
        int best = 99;
        for (int pair = 0; pair < 2; ++pair) {
            for (int m = 0; m <= groups; ++m) {
                const int p = shapes(joined, pair, m);
                if (p >= 0) {
                    best = std::min(best, 2 * (groups - m) - std::min(p, groups - m) - pair);
                }
            }
        }
        if (!concealed) {
            return best;
        }
        int pairs = 0;
        int kinds = 0;
        int orphans = 0;
        bool orphanPair = false;
        for (int k = 0; k < 34; ++k) {
            const int held = counts[static_cast<std::size_t>(k)];
            kinds += held > 0 ? 1 : 0;
            pairs += held >= 2 ? 1 : 0;
            if (k >= 27 || k % 9 == 0 || k % 9 == 8) {
                orphans += held > 0 ? 1 : 0;
                orphanPair = orphanPair || held >= 2;
            }
        }
        const int sevenPairs = (static_cast<int>(hand.size()) - 1) / 2 - pairs + std::max(0, 7 - kinds);
        return std::min({ best, sevenPairs, 13 - orphans - (orphanPair ? 1 : 0) });
    }

private:
    // Ten 3-bit fields, one per (pair, groups 0..4): 0 impossible, else the
    // most partial shapes (at most 4) plus one.
    using Entry = std::uint32_t;
    static constexpr std::uint32_t kNumberVectors = 1953125;
    static constexpr std::uint32_t kHonourVectors = 78125;

    static int shapes(Entry e, int pair, int groups)
    {
        return static_cast<int>((e >> (3 * (pair * 5 + groups))) & 7u) - 1;
    }
    static Entry with(Entry e, int pair, int groups, int p)
    {
        const int shift = 3 * (pair * 5 + groups);
        const int kept = shapes(e, pair, groups);
        if (p > kept) {
            e = (e & ~(7u << shift)) | (static_cast<std::uint32_t>(p + 1) << shift);
        }
        return e;
    }
    static Entry join(Entry a, Entry b)
    {
        // Only the fields a suit can fill: most suits fill a few.
        struct Field {
            int pair;
            int groups;
            int shapes;
        };
        std::array<Field, 10> fa;
        std::array<Field, 10> fb;
        int na = 0;
        int nb = 0;
        for (int f = 0; f < 10; ++f) {
            const int sa = static_cast<int>((a >> (3 * f)) & 7u) - 1;
            const int sb = static_cast<int>((b >> (3 * f)) & 7u) - 1;
            if (sa >= 0) {
                fa[static_cast<std::size_t>(na++)] = { f / 5, f % 5, sa };
            }
            if (sb >= 0) {
                fb[static_cast<std::size_t>(nb++)] = { f / 5, f % 5, sb };
            }
        }
        Entry out = 0;
        for (int i = 0; i < na; ++i) {
            const Field& x = fa[static_cast<std::size_t>(i)];
            for (int j = 0; j < nb; ++j) {
                const Field& y = fb[static_cast<std::size_t>(j)];
                if (x.pair + y.pair < 2 && x.groups + y.groups <= 4) {
                    out = with(out, x.pair + y.pair, x.groups + y.groups, std::min(4, x.shapes + y.shapes));
                }
            }
        }
        return out;
    }
    // The entry of counts less what one cut takes at the lowest kind held,
    // shifted by the groups, pair and shapes it places.
    static Entry shifted(Entry e, int pair, int groups, int p)
    {
        Entry out = 0;
        for (int pa = 0; pa + pair < 2; ++pa) {
            for (int m = 0; m + groups <= 4; ++m) {
                const int s = shapes(e, pa, m);
                if (s >= 0) {
                    out = with(out, pa + pair, m + groups, std::min(4, s + p));
                }
            }
        }
        return out;
    }

    // Every vector from the entries of smaller ones (taking tiles away only
    // lowers the index), by what the lowest kind held goes into.
    static void build(std::vector<Entry>& table, int kinds, bool runs)
    {
        std::vector<std::uint32_t> steps(static_cast<std::size_t>(kinds));
        for (int k = 0; k < kinds; ++k) {
            steps[static_cast<std::size_t>(k)] = 1;
            for (int j = k + 1; j < kinds; ++j) {
                steps[static_cast<std::size_t>(k)] *= 5;
            }
        }
        table[0] = with(0, 0, 0, 0);
        std::vector<int> digits(static_cast<std::size_t>(kinds));
        for (std::uint32_t index = 1; index < table.size(); ++index) {
            std::uint32_t rest = index;
            for (int k = kinds - 1; k >= 0; --k) {
                digits[static_cast<std::size_t>(k)] = static_cast<int>(rest % 5);
                rest /= 5;
            }
            int i = 0;
            while (digits[static_cast<std::size_t>(i)] == 0) {
                ++i;
            }
            const std::uint32_t one = steps[static_cast<std::size_t>(i)];
            const int held = digits[static_cast<std::size_t>(i)];
            const auto has = [&](int k) { return k < kinds && digits[static_cast<std::size_t>(k)] > 0; };
            const auto step = [&](int k) { return steps[static_cast<std::size_t>(k)]; };
            const bool row = runs && i + 1 < kinds && has(i + 1);
            const bool gap = runs && i + 2 < kinds && has(i + 2);
            Entry e = shifted(table[index - one], 0, 0, 0); // the tile stays alone
            const auto best = [&](Entry a) {
                for (int pair = 0; pair < 2; ++pair) {
                    for (int m = 0; m <= 4; ++m) {
                        const int p = shapes(a, pair, m);
                        if (p >= 0) {
                            e = with(e, pair, m, p);
                        }
                    }
                }
            };
            if (held >= 3) {
                best(shifted(table[index - 3 * one], 0, 1, 0));
            }
            if (held >= 2) {
                best(shifted(table[index - 2 * one], 1, 0, 0));
                best(shifted(table[index - 2 * one], 0, 0, 1));
            }
            if (row && gap) {
                best(shifted(table[index - one - step(i + 1) - step(i + 2)], 0, 1, 0));
            }
            if (row) {
                best(shifted(table[index - one - step(i + 1)], 0, 0, 1));
            }
            if (gap) {
                best(shifted(table[index - one - step(i + 2)], 0, 0, 1));
            }
            table[index] = e;
        }
    }

    std::vector<Entry> m_numbers;
    std::vector<Entry> m_honours;
};

const TableLookupCounter& tableLookup()
{
    static const TableLookupCounter counter;
    return counter;
}

// The evaluator and the table-lookup counter in hands per second, each
// timed in turn five times over the set with the best of each kept, so
// that the shared machine's slow spells fall on both alike.
struct Race {
    double ours = 0;
    double peer = 0;
};
Race raceTableLookup(const std::vector<Tiles>& set, Shanten& evaluator, bool concealed)
{
    const TableLookupCounter& counter = tableLookup();
    Race best;
    for (int round = 0; round < 5; ++round) {
        best.ours = std::max(best.ours,
            handsPerSecond(
                set, [&](const Tiles& hand) { return evaluator.count(hand); }, 0.2));
        best.peer = std::max(best.peer,
            handsPerSecond(
                set, [&](const Tiles& hand) { return counter.count(hand, concealed); }, 0.2));
    }
    return best;
}

enum class Set { Random, ReadyHeavy };

template<class Evaluator> void countSet(benchmark::State& state, Set which)
{
    const bool called = state.range(0) == 1;
    const std::vector<Tiles>& set = which == Set::Random ? randomHands(called) : readyHeavyHands(called);
    Player concealedSeat;
    CalledGroupSeat calledSeat;
    ShantenSeat& seat = called ? static_cast<ShantenSeat&>(calledSeat) : concealedSeat;
    Evaluator evaluator(seat);
    long sum = 0;
    int ready = 0;
    int differ = 0;
    for (const Tiles& hand : set) {
        const int s = evaluator.count(hand);
        ready += s <= 0 ? 1 : 0;
        differ += s != tableLookup().count(hand, !called) ? 1 : 0;
    }
    for (auto _ : state) {
        for (const Tiles& hand : set) {
            sum += evaluator.count(hand);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["hands/s"]
        = benchmark::Counter(static_cast<double>(set.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ready_%"] = 100.0 * ready / static_cast<double>(set.size());
    if (which == Set::Random) {
        state.counters["target"] = called ? 8e6 : 3e6;
    } else {
        state.counters["target"] = called ? 10e6 : 4e6;
    }
    if constexpr (!std::is_same_v<Evaluator, EveryDivision>) {
        static double baselines[2][2] = {};
        double& baseline = baselines[which == Set::Random ? 0 : 1][called ? 1 : 0];
        if (baseline == 0) {
            baseline = referenceRate(set, seat);
        }
        state.counters["baseline"] = baseline;
        const Race race = raceTableLookup(set, evaluator, !called);
        state.counters["table_lookup"] = race.peer;
        // The same best of five as the peer's figure.
        state.counters["best_hands/s"] = race.ours;
        state.counters["vs_table_lookup"] = race.ours / race.peer;
        state.counters["table_lookup_differs"] = differ;
        // A count whose riichi discards and kan kinds are read as well, as
        // a seat that may declare riichi reads them.
        state.counters["with_results_read"] = handsPerSecond(set, [&](const Tiles& hand) {
            const int s = evaluator.count(hand);
            return s + static_cast<int>(evaluator.riichiDiscards().size() + evaluator.kanKinds().size());
        });
    }
}

template<class Evaluator> void countRandom(benchmark::State& state)
{
    countSet<Evaluator>(state, Set::Random);
}

template<class Evaluator> void countReadyHeavy(benchmark::State& state)
{
    countSet<Evaluator>(state, Set::ReadyHeavy);
}

} // namespace

BENCHMARK(countRandom<Shanten>)->Name("Shanten/random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(countReadyHeavy<Shanten>)
    ->Name("Shanten/readyHeavy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(countRandom<EveryDivision>)
    ->Name("Shanten/randomReference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(countReadyHeavy<EveryDivision>)
    ->Name("Shanten/readyHeavyReference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(countHands)->Name("Shanten/count")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(divideHands)->Name("Divider/enumerate")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
