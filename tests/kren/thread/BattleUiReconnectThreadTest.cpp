// The battle UI's reconnection hook called on another thread, as the client calls it on the
// game-server socket thread: nothing is touched there, and the frame thread's next tick shows the
// reconnection dialog unless the game was restored or the table was ready for the final answer.

#include "../battle/BattleUiFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

TEST(BattleUiReconnect, TheHookRunsOnTheFrameThreadAtTheNextTick)
{
    struct Case {
        bool reconnectGame;
        bool allReady;
        bool dialog;
    };
    const Case cases[] = {
        { false, false, true },
        { true, false, false },
        { false, true, false },
    };
    for (const Case& c : cases) {
        BattleUiTable table;
        table.level->setup();
        if (c.allReady) {
            for (const std::uint32_t bit : { 0x1u, 0x2u, 0x4u, 0x8u })
                table.level->markReady(bit);
        }
        std::thread socket([&] { table.level->onReconnected(c.reconnectGame); });
        socket.join();
        EXPECT_TRUE(table.host->dialogs.empty()) << "nothing happens before the frame thread's tick";
        table.ui.context->updateFrame();
        table.ui.context->updateFrame();
        EXPECT_EQ(table.host->dialogs,
            c.dialog ? std::vector<std::uint32_t> { 887333547 } : std::vector<std::uint32_t> {})
            << c.reconnectGame << c.allReady;
    }
}

TEST(BattleUiReconnect, AHookQueuedForALevelThatIsGoneDoesNothing)
{
    BattleUiTable table;
    table.level->setup();
    std::thread socket([&] { table.level->onReconnected(false); });
    socket.join();
    table.level->closeLevel();
    table.level.reset();
    table.ui.context->updateFrame();
    table.ui.context->updateFrame();
    EXPECT_TRUE(table.host->dialogs.empty());
}

} // namespace
