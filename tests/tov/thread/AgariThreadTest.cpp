// Seats of different tables check their hands on their own threads. Each
// thread keeps one parser for all its checks, so a seat's result must not
// depend on the thread, on the other threads, or on which seat that thread
// checked before it.

#include "tov/mj/AgariResult.h"
#include "tov/mj/Player.h"

#include "../game/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tov::mj;
using qvtest::Table;

namespace {

// Seeded complete hands (four groups and a pair, a kind at most four times)
// and hands one tile off, as thirteen tiles and the tile that is offered.
struct Deal {
    Tiles thirteen;
    const Tile* offered;
    bool drawn;
};

std::vector<Deal> seededDeals()
{
    std::mt19937 random(90210u);
    std::vector<Deal> deals;
    while (deals.size() < 1500) {
        std::array<int, Tile::kKindCount> used {};
        std::vector<const Tile*> tiles;
        bool fits = true;
        auto take = [&](int suit, int number) {
            const Tile* t = getTile(suit, number, suit < 3 && number == 5 && random() % 4 == 0);
            fits = fits && ++used[static_cast<std::size_t>(t->kind())] <= 4;
            tiles.push_back(t);
        };
        for (int g = 0; g < 4; ++g) {
            const int suit = static_cast<int>(random() % 4);
            if (suit != Tile::kHonors && random() % 2 == 0) {
                const int start = 1 + static_cast<int>(random() % 7);
                take(suit, start);
                take(suit, start + 1);
                take(suit, start + 2);
            } else {
                const int number = 1 + static_cast<int>(random() % (suit == Tile::kHonors ? 7 : 9));
                take(suit, number);
                take(suit, number);
                take(suit, number);
            }
        }
        const int suit = static_cast<int>(random() % 4);
        const int number = 1 + static_cast<int>(random() % (suit == Tile::kHonors ? 7 : 9));
        take(suit, number);
        take(suit, number);
        if (!fits) {
            continue;
        }
        std::shuffle(tiles.begin(), tiles.end(), random);
        if (random() % 4 == 0) {
            tiles.back() = getTile(static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 9), false);
        }
        Deal deal { Tiles {}, tiles.back(), random() % 2 == 0 };
        for (std::size_t k = 0; k + 1 < tiles.size(); ++k) {
            deal.thirteen.add(tiles[k]);
        }
        deals.push_back(deal);
    }
    return deals;
}

std::string describe(bool wins, const AgariResult& r)
{
    std::string text = std::to_string(wins) + " " + std::to_string(r.flags) + " " + std::to_string(r.han)
        + " " + std::to_string(r.fu) + " " + std::to_string(r.rawFu) + " " + std::to_string(r.dora) + " "
        + r.points.toString() + " " + r.limitName + " |";
    for (std::int32_t h : r.hanTable) {
        text += " " + std::to_string(h);
    }
    for (const Mentsu& group : r.groups) {
        text += " " + group.tiles().toString() + ":" + std::to_string(group.waitFu())
            + std::to_string(group.flags());
    }
    return text;
}

// Every deal on a seat of its own table, checked in the given order.
std::vector<std::string> checkAll(const std::vector<Deal>& deals, bool backwards)
{
    std::vector<Table> tables(deals.size());
    std::vector<std::shared_ptr<qvtest::RecordingPlayer>> seats;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        auto seat = tables[i].seat(0);
        tables[i].game->addDora(getTile(Tile::kHonors, 5, false));
        seat->setRoundWind(getTile(Tile::kHonors, 1, false));
        seat->setSeatWind(getTile(Tile::kHonors, 2, false));
        seat->setHand(deals[i].thirteen);
        seats.push_back(seat);
    }
    std::vector<std::string> results(deals.size());
    for (std::size_t n = 0; n < deals.size(); ++n) {
        const std::size_t i = backwards ? deals.size() - 1 - n : n;
        Player& seat = *seats[i];
        const bool wins
            = deals[i].drawn ? seat.draw(deals[i].offered, false) : seat.checkAgari(deals[i].offered, false);
        results[i] = describe(wins, seat.result());
    }
    return results;
}

} // namespace

TEST(AgariThreads, SeatsOnSeveralThreadsCheckAsOneThreadDoes)
{
    const std::vector<Deal> deals = seededDeals();
    const std::vector<std::string> alone = checkAll(deals, false);
    EXPECT_GT(
        std::count_if(alone.begin(), alone.end(), [](const std::string& r) { return r[0] == '1'; }), 300);
    // The order of checks changes no seat's result.
    EXPECT_EQ(checkAll(deals, true), alone);
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { results[static_cast<std::size_t>(t)] = checkAll(deals, t % 2 == 1); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<std::string>& result : results) {
        EXPECT_EQ(result, alone);
    }
}
