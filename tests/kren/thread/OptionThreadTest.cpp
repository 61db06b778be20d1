#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/platform/wx/Option.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kren::platform::wx {
namespace {

// The store as the game's threads use it at once: the update thread ticks
// and records, the window thread changes the window size, the web-service
// worker stores accounts and the capture thread edits the filter list. Every
// account written must reach the file whole, and the last one must win.
TEST(OptionThreadTest, TheGamesThreadsShareTheStoreAndTheFile)
{
    qvtest::TempDir dir;
    const std::string file = (dir.path() / "settings").string();
    constexpr int kRounds = 300;
    {
        Option option(file);
        option.load();
        std::atomic<bool> stop { false };
        std::thread update([&] {
            int round = 0;
            while (!stop) {
                option.tick();
                option.addGuideRecord(round % 5);
                option.addGuideGroupRecord(static_cast<std::uint32_t>(round % 3));
                auto record = std::make_shared<client::BattleRecord>();
                record->gameId = "g" + std::to_string(round);
                option.addBattleRecord(record);
                option.setAreaGameMode(round % 30, round);
                (void)option.getBattleRecord(1);
                ++round;
            }
        });
        std::thread window([&] {
            for (int i = 0; !stop; ++i) {
                option.windowWidth = 1280 + i % 100;
                option.markDirty();
            }
        });
        std::thread capture([&] {
            for (int i = 0; !stop; ++i)
                option.editFilterList(
                    [&](std::vector<int>& list) { list.assign(static_cast<std::size_t>(i % 4), i % 16); });
        });
        std::thread worker([&] {
            for (int i = 0; i < kRounds; ++i)
                option.setAccount(static_cast<std::uint32_t>(i), "code-" + std::to_string(i));
        });
        worker.join();
        stop = true;
        update.join();
        window.join();
        capture.join();
        EXPECT_TRUE(option.save());
    }
    Option loaded(file);
    loaded.load();
    EXPECT_EQ(loaded.accessId, static_cast<std::uint32_t>(kRounds - 1));
    EXPECT_EQ(loaded.securityCode.get(), "code-" + std::to_string(kRounds - 1));
    EXPECT_GE(loaded.windowWidth, 1280);
    EXPECT_LT(loaded.windowWidth, 1380);
    EXPECT_EQ(loaded.battleRecords().size(), 2u);
}

} // namespace
} // namespace kren::platform::wx
