// A seat's portrait views shared by three threads: the capture thread hands camera pictures, the
// binary store's thread completes fetches with records, and the frame thread attaches and
// detaches views and runs the update. Under ThreadSanitizer this shows the views list, the latest
// picture and the fetch state are kept under the player's lock.

#include "../battle/BattleFixture.h"
#include "../battle/PortraitViews.h"

#include "kren/bincache/Binary.h"
#include "kren/render/Image.h"

#include "engine/render/Bitmap.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using kren::battle::Player;

TEST(SeatPortraitThreads, CaptureStoreAndFrameThreadsShareTheViews)
{
    krentest::BattleTable table;
    const std::shared_ptr<Player> player = table.sight->players[1];
    krentest::PortraitViews views;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(views.make(i % 4 != 3));
    }
    player->setMediaKeys(bincache::Key(), bincache::Key(), bincache::Key());
    player->setTurnMark(true);

    auto record = std::make_shared<bincache::Binary>();
    record->data = { 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0 };
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", cv::Mat(12, 16, CV_8UC3, cv::Scalar(9, 9, 9)), jpeg);
    record->data.insert(record->data.end(), jpeg.begin(), jpeg.end());

    // Enough rounds for every pair of the three threads to meet many times; each round decodes a
    // picture, which under the thread checker on a loaded machine costs up to a few hundred ms.
    constexpr int rounds = 100;
    std::atomic<bool> go { false };
    std::thread capture([&] {
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < rounds; ++i) {
            player->setPortraitImage(
                std::make_shared<kren::render::Image>(cv::Mat(24, 32, CV_8UC3, cv::Scalar(i % 255, 0, 0))),
                { i % 32, 5 });
        }
    });
    std::thread store([&] {
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < rounds; ++i) {
            player->onPictureFetched(i % 3 == 0 ? 0 : -1012, record, 0.01);
        }
    });
    go = true;
    for (int i = 0; i < rounds; ++i) {
        const auto& view = made[static_cast<std::size_t>(i) % made.size()];
        player->attachPortrait(view);
        player->update(0.016);
        player->playPointChange();
        if (i % 2 == 1) {
            player->detachPortrait(made[static_cast<std::size_t>(i - 1) % made.size()]);
        }
        (void)player->latestBitmap();
        (void)player->fetchTimer();
    }
    capture.join();
    store.join();

    // Once the others are done, the last picture handed reaches every view attached after it.
    player->setPortraitImage(std::make_shared<kren::render::Image>(cv::Mat(24, 32, CV_8UC3)), { 8, 12 });
    const auto late = views.make();
    player->attachPortrait(late);
    ASSERT_TRUE(player->latestBitmap());
    EXPECT_EQ(player->latestBitmap()->width(), 32);
    ASSERT_TRUE(views.takeFrame(*krentest::PortraitViews::mesh(*late)));
    EXPECT_EQ(krentest::PortraitViews::mesh(*late)->focus(), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(player->playerFlags() & Player::pictureFetchPending, 0u);
}

} // namespace
