// Computer players count on their own threads: every evaluator reads the
// same suit tables, which are built once and only read afterwards. Threads
// counting the same seeded hands at once must each get the results one
// thread gets alone.

#include "tov/mj/Config.h"
#include "tov/mj/Shanten.h"

#include "../mj/ScriptedSeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tov::mj;
using qvtest::ScriptedSeat;

namespace {

std::vector<Tiles> seededHands()
{
    Config rules;
    rules.setRedFives(1, 5);
    Tiles wall;
    rules.makeWall(wall);
    std::vector<const Tile*> tiles(wall.begin(), wall.end());
    std::mt19937 random(4711u);
    std::vector<Tiles> hands;
    for (int i = 0; i < 3000; ++i) {
        std::shuffle(tiles.begin(), tiles.end(), random);
        Tiles hand;
        for (std::size_t k = 0; k < 13u + static_cast<std::size_t>(i % 2); ++k) {
            hand.add(tiles[k]);
        }
        hands.push_back(hand);
    }
    return hands;
}

std::vector<std::string> countAll(const std::vector<Tiles>& hands)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    std::vector<std::string> results;
    results.reserve(hands.size());
    for (const Tiles& hand : hands) {
        const int minimum = evaluator.count(hand);
        results.push_back(std::to_string(minimum) + " " + std::to_string(evaluator.flags()) + " "
            + evaluator.riichiDiscards().toString() + " " + evaluator.kanKinds().toString());
    }
    return results;
}

} // namespace

TEST(ShantenThreads, EvaluatorsOnSeveralThreadsCountAsOneDoes)
{
    const std::vector<Tiles> hands = seededHands();
    const std::vector<std::string> alone = countAll(hands);
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { results[static_cast<std::size_t>(t)] = countAll(hands); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<std::string>& result : results) {
        EXPECT_EQ(result, alone);
    }
}
