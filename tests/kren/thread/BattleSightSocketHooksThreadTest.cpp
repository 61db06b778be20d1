// The battle sight's connection hooks come from the game-server socket thread while the frame thread
// runs the table; their effects reach the seats, the result panel and the dialogs on the frame thread.

#include "../battle/SightFixture.h"

#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/resource/DialogTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(BattleSightSocketHooks, ALostAndRestoredConnectionReachTheTableOnTheFrameThread)
{
    krentest::SightTable table;
    krentest::Script script("full_game.txt");
    table.setUp(script);
    while (!script.done()) {
        table.push(script.next());
    }
    ASSERT_TRUE(table.ui().result());
    ASSERT_EQ(table.ui().result()->kind(), kren::battle::Result::kindGameEnd);

    std::atomic<bool> called { false };
    std::thread socket([&] {
        table.sight->onConnectionLost();
        table.sight->onReconnected(false);
        called = true;
    });
    const auto allDisconnected = [&] {
        for (int seat = 0; seat < 4; ++seat) {
            if ((table.seat(seat)->playerFlags() & kren::battle::Player::disconnectedFlag) == 0) {
                return false;
            }
        }
        return true;
    };
    // The frame thread keeps running the table meanwhile.
    EXPECT_TRUE(qvtest::waitFor([&] {
        table.tick();
        table.frame();
        return called.load() && allDisconnected()
            && table.sight->isDialogOpen(kren::resource::dialog::notRestored);
    }));
    socket.join();
}

} // namespace
