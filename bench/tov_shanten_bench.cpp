// Shanten counting over random hands (fixed seed): 13-tile hands between
// turns, 14-tile hands after a draw, and the division enumeration alone. The
// "time/hand" counter is the figure to watch; computer players count up to 14
// hands per decision inside one 16 ms frame.

#include "tov/mj/Config.h"
#include "tov/mj/Divider.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/Player.h"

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

} // namespace

BENCHMARK(countHands)->Name("Shanten/count")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(divideHands)->Name("Divider/enumerate")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
