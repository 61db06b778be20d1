// The seats list is read by the screens and computer players while the
// command thread places and clears seats; the seat lock keeps each
// operation whole.

#include "tov/mj/Game.h"
#include "tov/mj/Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tov::mj;

TEST(GameSeats, PlacingAndReadingFromTwoThreads)
{
    auto game = std::make_shared<Game>();
    game->setGameId("game-1");
    std::atomic<bool> done { false };

    std::thread reader([&] {
        while (!done.load()) {
            const int seats = game->seatCount();
            const int filled = game->playerCount();
            EXPECT_LE(filled, 4);
            EXPECT_LE(seats, 4);
            for (const auto& seat : game->players()) {
                if (seat != nullptr) {
                    EXPECT_GE(seat->seatIndex(), 0);
                }
            }
            game->player(3);
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 4; ++i) {
            auto seat = std::make_shared<Player>();
            game->setPlayer(i, seat);
        }
        game->clearPlayers();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(game->seatCount(), 0);
}
