// A seat's portrait views: the picture they are handed, the fetch schedule the binary store's
// answers choose, the dimming of a disconnected seat and the turn pulse.

#include "BattleFixture.h"
#include "PortraitViews.h"

#include "kren/bincache/Binary.h"
#include "kren/bincache/Client.h"
#include "kren/render/Image.h"

#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using kren::battle::Player;
using krentest::PortraitViews;

constexpr std::int32_t notReady = -1012;

std::shared_ptr<bincache::Binary> recordOf(glm::ivec2 focus, int width, int height)
{
    auto blob = std::make_shared<bincache::Binary>();
    for (const std::int32_t word : { focus.x, focus.y, 0 }) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            blob->data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(word) >> shift));
        }
    }
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 20, 30)), bytes);
    blob->data.insert(blob->data.end(), bytes.begin(), bytes.end());
    return blob;
}

std::shared_ptr<kren::render::Image> picture(int width, int height)
{
    return std::make_shared<kren::render::Image>(cv::Mat(height, width, CV_8UC3, cv::Scalar(0, 0, 255)));
}

struct Seat {
    explicit Seat(std::int32_t seat = 1, std::int32_t layout = 0)
        : table(layout)
    {
        player = table.sight->players[seat];
    }
    krentest::BattleTable table;
    std::shared_ptr<Player> player;
    PortraitViews views;
};

TEST(SeatPortrait, MediaKeysScheduleAFetchThatWaitsForAStore)
{
    Seat seat;
    EXPECT_EQ(seat.player->playerFlags() & Player::pictureToFetch, 0u);
    bincache::Key key;
    key.assign({ 'P', 'I', 'C', 'T' }, 5, 6, 7);
    // As the client calls it, on its own seat record.
    kren::client::TablePlayer& record = *seat.player;
    record.setMediaKeys(key, bincache::Key(), bincache::Key());
    EXPECT_NE(seat.player->playerFlags() & Player::pictureToFetch, 0u);
    EXPECT_EQ(seat.player->imageKey(), key);
    EXPECT_EQ(seat.player->fetchTimer().seconds, 0.0);
    // No binary store: the fetch stays due and nothing is pending.
    for (int i = 0; i < 3; ++i) {
        seat.player->update(0.1);
    }
    EXPECT_NEAR(seat.player->fetchTimer().seconds, -0.3, 1e-9);
    EXPECT_EQ(seat.player->playerFlags() & Player::pictureFetchPending, 0u);
}

TEST(SeatPortrait, AnswersChooseTheNextFetch)
{
    Seat seat;
    struct Step {
        std::int32_t status;
        double requestSeconds;
        double delay;
        std::int32_t retries;
    };
    const Step steps[] = {
        { notReady, 0.0, 0.4, 1 },
        { notReady, 0.0, 0.6, 2 },
        { notReady, 0.0, 0.8, 3 },
        { notReady, 0.0, 1.0, 4 },
        { notReady, 0.0, 1.2, 5 },
        { 0, 0.25, 2.25, 0 }, // a good picture: 2 s after the answer, counted from the request
        { notReady, 0.0, 0.4, 1 },
        { bincache::kTimedOut, 0.0, 0.2, 1 },
        { -3, 0.0, 5.0, 1 },
        { bincache::kStopping, 0.0, 5.0, 1 },
        { notReady, 0.0, 0.6, 2 },
    };
    int index = 0;
    for (const Step& step : steps) {
        seat.player->onPictureFetched(
            step.status, step.status == 0 ? recordOf({ 1, 2 }, 8, 8) : nullptr, step.requestSeconds);
        EXPECT_NEAR(seat.player->fetchTimer().seconds, step.delay, 1e-9) << "step " << index;
        EXPECT_EQ(seat.player->fetchTimer().rate, 1.0) << "step " << index;
        EXPECT_EQ(seat.player->retryCount(), step.retries) << "step " << index;
        EXPECT_EQ(seat.player->playerFlags() & Player::pictureFetchPending, 0u);
        ++index;
    }
    // The delay stops growing at 10 s.
    double longest = 0.0;
    for (int i = 0; i < 80; ++i) {
        seat.player->onPictureFetched(notReady, nullptr, 0.0);
        longest = std::max(longest, seat.player->fetchTimer().seconds);
    }
    EXPECT_NEAR(longest, 10.0, 1e-9);
    EXPECT_NEAR(seat.player->fetchTimer().seconds, 10.0, 1e-9);
    EXPECT_EQ(seat.player->retryCount(), 48);
}

TEST(SeatPortrait, RecordsReachTheViews)
{
    Seat seat;
    const auto view = seat.views.make();
    seat.player->attachPortrait(view);
    const auto mesh = PortraitViews::mesh(*view);
    ASSERT_TRUE(mesh);

    seat.player->onPictureFetched(0, recordOf({ 16, 6 }, 32, 24), 0.1);
    ASSERT_TRUE(seat.player->latestBitmap());
    EXPECT_EQ(seat.player->latestBitmap()->width(), 32);
    EXPECT_EQ(seat.player->latestBitmap()->height(), 24);
    EXPECT_EQ(seat.player->latestFocus(), glm::ivec2(16, 6));
    ASSERT_TRUE(seat.views.takeFrame(*mesh));
    EXPECT_EQ(mesh->focus(), glm::vec2(0.5f, 0.25f));

    // A record of 12 bytes leaves the picture as it was.
    auto head = std::make_shared<bincache::Binary>();
    head->data.assign(12, 0);
    seat.player->onPictureFetched(0, head, 0.1);
    EXPECT_TRUE(seat.player->latestBitmap());
    EXPECT_FALSE(seat.views.takeFrame(*mesh));

    // Picture bytes that do not decode empty the picture and the mesh's pending frame.
    seat.player->setPortraitImage(picture(8, 8), { 1, 1 });
    auto broken = std::make_shared<bincache::Binary>();
    broken->data.assign(40, 0x5A);
    seat.player->onPictureFetched(0, broken, 0.1);
    EXPECT_FALSE(seat.player->latestBitmap());
    EXPECT_FALSE(seat.views.takeFrame(*mesh));
    EXPECT_NEAR(seat.player->fetchTimer().seconds, 2.1, 1e-9);
}

TEST(SeatPortrait, AttachAndDetach)
{
    Seat seat;
    const auto frame = std::make_shared<zek::render::Image>();
    const auto first = seat.views.make();
    const auto firstMesh = PortraitViews::mesh(*first);
    // A frame left in the mesh from before is dropped when it is attached.
    firstMesh->setFrame(zek::render::makeBitmap({ 4, 4 }), { 0, 0 });
    seat.player->attachPortrait(first, frame);
    EXPECT_EQ(firstMesh->picture, frame);
    EXPECT_FALSE(seat.views.takeFrame(*firstMesh));

    // A view attached after a picture arrived shows it at once; no frame picture keeps the mesh's.
    seat.player->setPortraitImage(picture(40, 20), { 30, 5 });
    EXPECT_TRUE(seat.views.takeFrame(*firstMesh));
    const auto second = seat.views.make();
    const auto secondMesh = PortraitViews::mesh(*second);
    const auto kept = std::make_shared<zek::render::Image>();
    secondMesh->picture = kept;
    seat.player->attachPortrait(second);
    EXPECT_EQ(secondMesh->picture, kept);
    ASSERT_TRUE(seat.views.takeFrame(*secondMesh));
    EXPECT_EQ(secondMesh->focus(), glm::vec2(0.75f, 0.25f));

    // A view without a camera mesh is kept as a view.
    const auto plain = seat.views.make(false);
    EXPECT_FALSE(PortraitViews::mesh(*plain));
    seat.player->attachPortrait(plain, frame);
    EXPECT_EQ(seat.player->portraitViews(), (std::vector { first, second, plain }));
    EXPECT_EQ(seat.player->portraitView(), first);

    seat.player->detachPortrait(first);
    EXPECT_EQ(seat.player->portraitViews(), (std::vector { second, plain }));
    seat.player->setPortraitImage(picture(8, 8), { 0, 0 });
    EXPECT_FALSE(seat.views.takeFrame(*firstMesh));
    // Detaching clears the mesh's frame slot.
    seat.player->detachPortrait(second);
    EXPECT_FALSE(seat.views.takeFrame(*secondMesh));
    seat.player->detachPortrait(second);
    EXPECT_EQ(seat.player->portraitViews(), (std::vector { plain }));
}

TEST(SeatPortrait, ADisconnectedSeatIsDimmedAndStill)
{
    Seat seat;
    const auto view = seat.views.make();
    const auto mesh = PortraitViews::mesh(*view);
    seat.player->attachPortrait(view);
    EXPECT_EQ(mesh->dimming, 0.0f);
    // As the client calls it, on its own seat record.
    kren::client::TablePlayer& record = *seat.player;
    record.setDisconnected(true);
    EXPECT_FLOAT_EQ(mesh->dimming, 0.4f);
    const auto later = seat.views.make();
    seat.player->attachPortrait(later);
    EXPECT_FLOAT_EQ(PortraitViews::mesh(*later)->dimming, 0.4f);

    // No fetch: the timer does not run down.
    seat.player->setMediaKeys(bincache::Key(), bincache::Key(), bincache::Key());
    seat.player->update(0.5);
    EXPECT_EQ(seat.player->fetchTimer().seconds, 0.0);
    // No point-change animation.
    seat.player->playPointChange();
    EXPECT_EQ(view->currentAnimationId(), 0u);

    record.setDisconnected(false);
    EXPECT_EQ(mesh->dimming, 0.0f);
    EXPECT_EQ(PortraitViews::mesh(*later)->dimming, 0.0f);
    seat.player->playPointChange();
    EXPECT_EQ(view->currentAnimationId(), PortraitViews::pointChange);
    EXPECT_EQ(later->currentAnimationId(), PortraitViews::pointChange);
    seat.player->update(0.5);
    EXPECT_NEAR(seat.player->fetchTimer().seconds, -0.5, 1e-9);
}

TEST(SeatPortrait, TurnPulseHoldsFadesAndGrows)
{
    struct Case {
        std::int32_t seat;
        std::int32_t layout;
        float grown; // scale of a view in a growing clip at full growth
    };
    const Case cases[] = { { 0, 0, 1.25f }, { 1, 0, 1.2f }, { 2, 1, 1.2f }, { 0, 2, 1.0f }, { 3, 2, 1.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << c.seat << " layout " << c.layout);
        Seat seat(c.seat, c.layout);
        const auto still = seat.views.make(); // no clip
        const auto shown = seat.views.make();
        shown->playAnimation(PortraitViews::shown);
        const auto growing = seat.views.make();
        growing->playAnimation(PortraitViews::growing);
        const auto busy = seat.views.make();
        busy->playAnimation(PortraitViews::other);
        for (const auto& view : { still, shown, growing, busy }) {
            seat.player->attachPortrait(view);
        }
        const auto scale = [](const auto& view) { return view->locator().getScale(); };

        seat.player->setTurnMark(true);
        seat.player->update(0.06);
        EXPECT_NEAR(seat.player->grow(), 0.5f, 1e-5);
        EXPECT_NEAR(seat.player->pulse(), (std::sin(2.0 * std::numbers::pi * 0.06) + 1.0) * 0.5, 1e-5);
        seat.player->update(0.19); // phase 0.25: the top of the pulse; the fade is complete
        EXPECT_NEAR(seat.player->pulse(), 1.0f, 1e-5);
        EXPECT_NEAR(seat.player->grow(), 1.0f, 1e-5);
        EXPECT_NEAR(PortraitViews::mesh(*shown)->overlayAlpha, 1.0f, 1e-5);
        for (const auto& view : { still, shown, growing }) {
            EXPECT_NEAR(scale(view).x, c.grown, 1e-5);
            EXPECT_NEAR(scale(view).z, c.grown, 1e-5);
        }
        EXPECT_EQ(scale(busy), glm::vec3(1.0f));

        // A full cycle later the pulse is back at its top.
        seat.player->update(1.0);
        EXPECT_NEAR(seat.player->pulse(), 1.0f, 1e-4);

        // The turn passes: 0.3 s more of pulsing at full size, then a fall within 0.2 s.
        seat.player->setTurnMark(false);
        seat.player->update(0.2); // phase 0.45, hold 0.1 left
        EXPECT_NEAR(seat.player->pulse(), (std::sin(2.0 * std::numbers::pi * 0.45) + 1.0) * 0.5, 1e-4);
        EXPECT_NEAR(seat.player->grow(), 1.0f, 1e-5);
        seat.player->update(0.2); // phase 0.65, the hold runs out
        const float last = static_cast<float>((std::sin(2.0 * std::numbers::pi * 0.65) + 1.0) * 0.5);
        EXPECT_NEAR(seat.player->pulse(), last, 1e-4);
        seat.player->update(0.1);
        EXPECT_NEAR(seat.player->pulse(), std::max(0.0f, last - 0.5f), 1e-4);
        EXPECT_NEAR(seat.player->grow(), 0.5f, 1e-5);
        EXPECT_NEAR(scale(still).y, 1.0f + (c.grown - 1.0f) * 0.5f, 1e-5);
        EXPECT_EQ(PortraitViews::mesh(*still)->overlayAlpha, seat.player->pulse());
        seat.player->update(0.1);
        EXPECT_EQ(seat.player->pulse(), 0.0f);
        EXPECT_EQ(seat.player->grow(), 0.0f);
        for (const auto& view : { still, shown, growing, busy }) {
            EXPECT_EQ(scale(view), glm::vec3(1.0f));
        }
    }
}

} // namespace
