// The loading mark's state machine as tables of frames: each row is one step (a frame of the automatic
// logic with its busy state, or an explicit show, hide or settle) and the state and alpha after it.
// Frame lengths are powers of two so the timers add up exactly. Then the mark over the pack's own
// level: its nodes are drawn only while the client reconnects or restores and the mark is shown.

#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/resource/SceneIds.h"
#include "kren/ui/LoadingMark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace krentest;
using kren::ui::LoadingMark;

namespace {

enum class Do { busy, idle, show, showHeld, hide, hideHeld, settle };

struct Row {
    Do what;
    float dt; // frames only
    LoadingMark::State state;
    float alpha;
};

constexpr float frame = 0.0625f;

void run(LoadingMark& mark, const std::vector<Row>& rows, const char* name)
{
    int index = 0;
    for (const Row& row : rows) {
        switch (row.what) {
        case Do::busy:
            mark.advance(row.dt, true, false, false);
            break;
        case Do::idle:
            mark.advance(row.dt, false, false, false);
            break;
        case Do::show:
            mark.show(false);
            break;
        case Do::showHeld:
            mark.show(true);
            break;
        case Do::hide:
            mark.hide(false);
            break;
        case Do::hideHeld:
            mark.hide(true);
            break;
        case Do::settle:
            mark.settleState();
            break;
        }
        EXPECT_EQ(mark.state(), row.state) << name << ", row " << index;
        EXPECT_NEAR(mark.alpha(), row.alpha, 1e-5f) << name << ", row " << index;
        ++index;
    }
}

class LoadingMarkStates : public ::testing::Test {
protected:
    void SetUp() override { mark->hold(); }
    UiFixture ui;
    std::shared_ptr<LoadingMark> mark = std::make_shared<LoadingMark>(ui.context);
};

using S = LoadingMark::State;

TEST_F(LoadingMarkStates, ABusyPeriodShorterThanHalfASecondShowsNothing)
{
    run(*mark,
        {
            { Do::busy, 0.25f, S::waitingIn, 0 }, // the wait starts with the next frame
            { Do::busy, 0.25f, S::waitingIn, 0 },
            { Do::busy, 0.125f, S::waitingIn, 0 },
            { Do::idle, frame, S::hidden, 0 },
            { Do::idle, 1.0f, S::hidden, 0 },
        },
        "short busy");
    EXPECT_TRUE(mark->isSuppressed());
}

TEST_F(LoadingMarkStates, ABusyPeriodEndingInTheFadeInFinishesItHoldsThenFadesOut)
{
    run(*mark,
        {
            { Do::busy, 0.25f, S::waitingIn, 0 },
            { Do::busy, 0.25f, S::waitingIn, 0 },
            { Do::busy, 0.25f, S::fadingIn, 0 }, // 0.5 s waited
            { Do::busy, frame, S::fadingIn, 0.3125f },
            { Do::idle, frame, S::fadingInThenOut, 0.625f },
            { Do::idle, frame, S::fadingInThenOut, 0.9375f },
            { Do::idle, frame, S::waitingOut, 1 },
            { Do::idle, frame, S::waitingOut, 1 },
            { Do::idle, frame, S::fadingOut, 1 }, // 0.1 s at full alpha
            { Do::idle, frame, S::fadingOut, 0.6875f },
            { Do::idle, frame, S::fadingOut, 0.375f },
            { Do::idle, frame, S::fadingOut, 0.0625f },
            { Do::idle, frame, S::hidden, 0 },
        },
        "fade in, hold, fade out");
    EXPECT_TRUE(mark->isSuppressed());
}

TEST_F(LoadingMarkStates, ABusyFrameDuringTheFadeOutFadesBackInFromTheCurrentAlpha)
{
    run(*mark,
        {
            { Do::show, 0, S::fadingIn, 0 },
            { Do::busy, 0.25f, S::shown, 0 }, // the first drawn frame starts from alpha 0
            { Do::busy, 0.25f, S::shown, 1 },
            { Do::idle, frame, S::waitingOut, 1 },
            { Do::idle, frame, S::fadingOut, 1 },
            { Do::idle, frame, S::fadingOut, 0.6875f },
            // Back in from 0.6875: timer 0.1375, then 1/32 s more.
            { Do::busy, 0.03125f, S::fadingIn, 0.84375f },
            { Do::busy, frame, S::shown, 1 },
            { Do::busy, 1.0f, S::shown, 1 },
        },
        "fade back in");
}

TEST_F(LoadingMarkStates, AHeldHideLastsUntilAnIdleFrame)
{
    run(*mark,
        {
            { Do::showHeld, 0, S::fadingIn, 0 },
            { Do::busy, 0.25f, S::shown, 0 },
            { Do::busy, 0.25f, S::shown, 1 },
            { Do::hideHeld, 0, S::fadingOut, 1 },
            { Do::busy, 0.125f, S::fadingOut, 0.375f },
            { Do::busy, 0.125f, S::hidden, 0 },
            { Do::busy, 1.0f, S::hidden, 0 }, // still held hidden
            { Do::idle, frame, S::hidden, 0 }, // clears the hold
            { Do::busy, frame, S::waitingIn, 0 },
        },
        "held hide");
}

TEST_F(LoadingMarkStates, AHeldShowLastsUntilABusyFrameThenTheNextIdleFrameFadesOut)
{
    run(*mark,
        {
            { Do::showHeld, 0, S::fadingIn, 0 },
            { Do::idle, frame, S::fadingIn, 0 }, // the first drawn frame starts from 0
            { Do::idle, 0.25f, S::shown, 1 },
            { Do::idle, 1.0f, S::shown, 1 },
            { Do::busy, frame, S::shown, 1 }, // clears the hold
            { Do::idle, frame, S::waitingOut, 1 },
        },
        "held show");
    EXPECT_EQ(mark->flags() & (LoadingMark::heldShownBit | LoadingMark::heldHiddenBit), 0u);
}

TEST_F(LoadingMarkStates, ExplicitStepsFromEachState)
{
    // show and hide from the waits and the fades, as the context calls them in automatic mode.
    run(*mark,
        {
            { Do::busy, frame, S::waitingIn, 0 }, { Do::hide, 0, S::hidden, 0 }, // 1 -> 0
            { Do::busy, frame, S::waitingIn, 0 }, { Do::busy, frame, S::waitingIn, 0 },
            { Do::show, 0, S::fadingIn, 0 }, // 1 -> 2
            { Do::busy, frame, S::fadingIn, 0.3125f },
            { Do::hide, 0, S::fadingOut, 0.3125f }, // 2 -> 6 keeping the alpha
            { Do::hide, 0, S::fadingOut, 0.3125f },
            { Do::show, 0, S::fadingIn, 0.3125f }, // 6 -> 2 keeping the alpha
            { Do::settle, 0, S::fadingInThenOut, 0.3125f },
            { Do::hide, 0, S::fadingInThenOut, 0.3125f }, // 3 stays
            { Do::show, 0, S::fadingIn, 0.3125f }, // 3 -> 2
            { Do::busy, 0.25f, S::shown, 1 }, { Do::settle, 0, S::waitingOut, 1 },
            { Do::show, 0, S::shown, 1 }, // 5 -> 4
            { Do::settle, 0, S::waitingOut, 1 }, { Do::hide, 0, S::fadingOut, 1 }, // 5 -> 6
        },
        "explicit steps");
}

TEST_F(LoadingMarkStates, OutsideAutomaticModeOnlyTheExplicitStepsCount)
{
    mark->settle(); // leaves automatic mode
    EXPECT_EQ(mark->flags() & LoadingMark::automaticBit, 0u);
    run(*mark,
        {
            { Do::busy, 1.0f, S::hidden, 0 },
            { Do::show, 0, S::fadingIn, 0 },
            { Do::idle, 0.25f, S::shown, 0 },
            { Do::idle, 0.25f, S::shown, 1 },
            { Do::idle, 5.0f, S::shown, 1 },
            { Do::hide, 0, S::fadingOut, 1 },
            { Do::busy, 0.25f, S::hidden, 0 },
        },
        "manual");
}

TEST_F(LoadingMarkStates, WithoutAClientTheGameCountsAsIdle)
{
    // The context is not initialised: it has no client.
    ASSERT_FALSE(ui.context->getClient());
    mark->advance(frame, true, false, false);
    ASSERT_EQ(mark->state(), S::waitingIn);
    mark->onUpdate(ui.context);
    EXPECT_EQ(mark->state(), S::hidden);
}

// A client whose flags and busy state the test sets.
class FlagClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    uint32_t flags() const override { return clientFlags; }
    bool isBusy() const override { return busy; }
    uint32_t clientFlags = 0;
    bool busy = false;
};

class FlagClientContext : public UiTestContext {
public:
    using UiTestContext::UiTestContext;
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = std::make_shared<FlagClient>(std::static_pointer_cast<Context>(self()));
        flagClient = made.get();
        return made;
    }
    FlagClient* flagClient = nullptr;
};

TEST(LoadingMarkLevel, TheNodesShowWhileReconnectingOrRestoringAndFullyShown)
{
    UiFixture ui;
    ui.compilePackEntry("ui/loading/loading.tmlvlx");
    ui.compilePackEntry("ui/loading/loading.tmclsx");
    auto context = std::make_shared<FlagClientContext>(ui.clock);
    context->getFileManager().setRootDirectory(ui.dir.str() + "/");
    context->initialize();
    auto mark = std::make_shared<LoadingMark>(context);
    mark->loadLevel();
    ui.context = context;
    ASSERT_TRUE(ui.settle());
    mark->onLevelLoaded();
    ASSERT_TRUE(mark->level());
    EXPECT_TRUE(mark->isSuppressed());
    namespace loading = kren::resource::scene::loading;
    const auto node = [&](uint32_t id) { return mark->level()->findObject(id); };
    for (const uint32_t id : loading::nodes) {
        ASSERT_TRUE(node(id)) << id;
        EXPECT_NE(node(id)->flags() & zek::render::Renderable::hiddenFlag, 0) << id;
    }
    const auto drawn = [&](uint32_t id) { return node(id)->isVisible(); };

    mark->hold();
    context->flagClient->busy = true;
    for (int i = 0; i < 10; ++i) {
        mark->advance(0.125f, true, false, false);
    }
    ASSERT_EQ(mark->state(), LoadingMark::shown);
    EXPECT_FALSE(mark->isSuppressed());
    struct Case {
        uint32_t clientFlags;
        bool mark, reconnect, restore;
    };
    const Case cases[] = {
        { 0x000, false, false, false },
        { 0x008, true, true, false }, // reconnecting
        { 0x028, false, false, false }, // closed by the client: no reconnection
        { 0x200, false, false, true }, // restoring a game
        { 0x208, true, true, false }, // reconnecting wins
        { 0x220, false, false, false },
    };
    for (const Case& c : cases) {
        context->flagClient->clientFlags = c.clientFlags;
        mark->onUpdate(context);
        EXPECT_EQ(drawn(loading::mark), c.mark) << c.clientFlags;
        EXPECT_EQ(drawn(loading::reconnectText), c.reconnect) << c.clientFlags;
        EXPECT_EQ(drawn(loading::restoreText), c.restore) << c.clientFlags;
    }
    // Fading out: nothing drawn even while reconnecting.
    context->flagClient->clientFlags = 0x008;
    context->flagClient->busy = false;
    mark->onUpdate(context);
    mark->onUpdate(context);
    EXPECT_NE(mark->state(), LoadingMark::shown);
    mark->onUpdate(context);
    EXPECT_FALSE(drawn(loading::mark));
    EXPECT_FALSE(drawn(loading::reconnectText));
    context->finalize();
}

} // namespace
