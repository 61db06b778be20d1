// Constructing a game, which seeds its random engine from the system's random
// source. Reading the 624 seed words one device call at a time measured about
// 29 ms a game here; SeedWordsOneAtATime repeats that read as the baseline.

#include "tov/mj/Game.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

void BM_GameConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        tov::mj::Game game;
        benchmark::DoNotOptimize(game.random()());
    }
}
BENCHMARK(BM_GameConstruction)->Unit(benchmark::kMicrosecond);

void BM_SeedWordsOneAtATime(benchmark::State& state)
{
    for (auto _ : state) {
        std::random_device device;
        std::array<std::uint32_t, std::mt19937::state_size> words {};
        std::generate(words.begin(), words.end(), [&] { return device(); });
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_SeedWordsOneAtATime)->Unit(benchmark::kMicrosecond);

} // namespace
