// Shanten counting over random hands (fixed seed): 13-tile hands between
// turns, 14-tile hands after a draw, and the division enumeration alone. The
// "time/hand" counter is the figure to watch; computer players count up to 14
// hands per decision inside one 16 ms frame.
//   Shanten/mixed: 20 000 hands from a full wall, 13 and 14 tiles in turn, on
//   a concealed seat (/0: every form) and on a seat with a called group (/1:
//   10 and 11 tiles, regular form only). "hands/s" beside "target" (3 M and
//   8 M); Shanten/mixedReference is the same through a derived evaluator,
//   which walks every division: the enumeration the fast paths must match
//   (about 0.29 M and 0.28 M hands/s before them; 4.2 M and 5.1 M before the
//   tables were keyed while reading the hand and the division was built only
//   when read; about 5 M and 8 M, 3.6 to 8.7 M and 5.1 to 10.6 M over runs,
//   before suits were joined by table look-ups).

#include "tov/mj/Config.h"
#include "tov/mj/Divider.h"
#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/ShantenSeat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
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

// A seat with one called group: the live-tile answers count the division and
// the group against four copies of a kind.
class CalledGroupSeat : public ShantenSeat {
public:
    bool isTileLive(const Shanten& evaluator, const Tile* tile) override
    {
        return tile != nullptr && evaluator.countInDivision(tile) + m_group.count(tile) < 4;
    }
    bool hasLiveWait(const Shanten&) override { return true; }
    bool isConcealed() const override { return false; }
    const Tiles& concealedTiles() const override { return m_none; }

private:
    Tiles m_group { "7z7z7z" };
    Tiles m_none;
};

const std::vector<Tiles>& mixedHands(bool called)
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
        for (int i = 0; i < 20000; ++i) {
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

class EveryDivision : public Shanten {
public:
    using Shanten::Shanten;
};

template<class Evaluator> void countMixed(benchmark::State& state)
{
    const bool called = state.range(0) == 1;
    const std::vector<Tiles>& set = mixedHands(called);
    Player concealedSeat;
    CalledGroupSeat calledSeat;
    Evaluator evaluator(called ? static_cast<ShantenSeat&>(calledSeat) : concealedSeat);
    long sum = 0;
    for (auto _ : state) {
        for (const Tiles& hand : set) {
            sum += evaluator.count(hand);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["hands/s"]
        = benchmark::Counter(static_cast<double>(set.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["target"] = called ? 8e6 : 3e6;
}

} // namespace

BENCHMARK(countMixed<Shanten>)->Name("Shanten/mixed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(countMixed<EveryDivision>)
    ->Name("Shanten/mixedReference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(countHands)->Name("Shanten/count")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(divideHands)->Name("Divider/enumerate")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
