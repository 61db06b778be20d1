/*
 * Takes sights through their whole life, from create to dispose, first by direct calls and then
 * through the sight manager and its fade transitions. Every sight of a Stage writes its hooks to
 * one log. A frame lasts a quarter of a second and frame() returns only that frame's hooks, while
 * take() collects those raised between frames, such as the leave that changeSight() causes. A
 * half-second fade therefore spans two frames. In a faded change the old sight is disposed of
 * before the new one is created, and the expected logs pin that order.
 */
#include "ScriptedSight.h"

#include "engine/camera/OrthoCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zek;
using sight::Sight;
using testing::ElementsAre;
using zektest::Stage;

// A call made in the wrong state is ignored without a hook, so callers needn't check the state
// first.
TEST(SightLifecycle, OperationsActOnlyInTheirStates)
{
    Stage stage;
    auto s = stage.sight("S");
    // Nothing to leave, unload or dispose yet.
    s->leave();
    s->unload();
    s->dispose();
    s->left();
    EXPECT_EQ(stage.take(), "");
    s->create();
    s->load();
    s->enter();
    // After enter() the sight is shown but still entering. It becomes active only with entered(),
    // and leave() ends that before left() is called.
    EXPECT_EQ(
        s->sightFlags(), Sight::createdFlag | Sight::loadedFlag | Sight::shownFlag | Sight::enteringFlag);
    EXPECT_FALSE(s->isActive());
    s->entered();
    EXPECT_TRUE(s->isActive());
    s->leave();
    EXPECT_FALSE(s->isActive());
    s->left();
    // The second left() finds nothing to do; the log below holds a single S.left.
    s->left();
    s->unload();
    s->dispose();
    EXPECT_EQ(stage.take(), "S.create S.load S.enter S.entered S.leave S.left S.unload S.dispose");
    EXPECT_EQ(s->sightFlags(), 0u);
}

TEST(SightLifecycle, InputLocksNestAndNeverGoNegative)
{
    Stage stage;
    auto s = stage.sight("S");
    // Unlocking at zero leaves the count at zero. If it went to -1, the next lock would only bring
    // it back to 0 and input would stay open.
    s->unlockInput();
    EXPECT_EQ(s->inputLockCount(), 0);
    s->lockInput();
    s->lockInput();
    // Two locks need two unlocks, so one unlock leaves the sight locked.
    s->unlockInput();
    EXPECT_TRUE(s->isInputLocked());
    s->unlockInput();
    EXPECT_FALSE(s->isInputLocked());
    s->lockInput();
    s->lockInput();
    // Clearing drops all nested locks at once, here two.
    s->clearInputLock();
    EXPECT_EQ(s->inputLockCount(), 0);
}

TEST(SightEvents, InputOnlyWhileActiveAndUnlockedOtherEventsAlways)
{
    Stage stage;
    auto s = stage.sight("S");
    const auto input = std::make_shared<event::InputEvent>();
    const auto other = std::make_shared<event::Event>();
    // The sight hasn't even been created yet: input is refused, but the other event still gets
    // through.
    s->dispatchEvent(input);
    s->dispatchEvent(other);
    EXPECT_EQ(stage.take(), "S.event");

    // show() ends with a frame, which empties the log, so the next take() sees only the dispatched
    // events.
    stage.show(s);
    ASSERT_TRUE(s->isActive());
    s->dispatchEvent(input);
    s->lockInput();
    s->dispatchEvent(input);
    s->dispatchEvent(other);
    s->unlockInput();
    s->dispatchEvent(input);
    // Three inputs were sent but two arrived, because the one sent under the lock is dropped and
    // not kept for later.
    EXPECT_EQ(stage.take(), "S.input S.event S.input");

    // Through the manager during a transition both sights refuse input; other
    // events reach both.
    auto t = stage.sight("T");
    // S stops being active as soon as the change begins, and T isn't active until its fade-in
    // ends. Input therefore reaches neither sight in between.
    stage.manager->changeSight(t, Stage::fade(0.5, 0.5));
    stage.frame(); // S fading out
    stage.take();
    stage.manager->dispatchEvent(input);
    stage.manager->dispatchEvent(other);
    EXPECT_EQ(stage.take(), "S.event T.event");
    stage.frames(2); // S gone, T created, loaded and entering
    stage.manager->dispatchEvent(input);
    stage.manager->dispatchEvent(other);
    EXPECT_EQ(stage.take(), "T.event");
    // The first of these frames completes the fade-in and makes T active; the second has nothing
    // left to do.
    stage.frames(2);
    stage.manager->dispatchEvent(input);
    EXPECT_EQ(stage.take(), "T.input");
}

TEST(FadeTransition, FirstSightIsCreatedLoadedEnteredAndFadedIn)
{
    Stage stage;
    auto a = stage.sight("A");
    auto fade = Stage::fade(0.5, 0.5);
    // With no old sight there is nothing to leave or fade out, so no hook runs yet and the fade
    // starts fully opaque at 1.
    stage.manager->changeSight(a, fade);
    EXPECT_EQ(stage.take(), "");
    EXPECT_TRUE(stage.manager->isTransitionRunning());
    EXPECT_FLOAT_EQ(fade->fadeAlpha(), 1.0f);
    // The first frame brings A up to enter, and the half-second fade-in takes two more. The last
    // of them calls entered and the manager lets go of the transition.
    EXPECT_THAT(stage.frames(3), ElementsAre("A.create A.load A.enter", "", "A.entered"));
    EXPECT_EQ(stage.manager->transition(), nullptr);
    EXPECT_TRUE(fade->isFinished());
    EXPECT_TRUE(a->isActive());
    EXPECT_EQ(stage.manager->currentSight(), a);
}

TEST(FadeTransition, ZeroFadesChangeInOneFrame)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    stage.show(a);
    stage.manager->changeSight(b, Stage::fade(0, 0));
    // The old sight's leave comes from changeSight() itself, before any frame has run.
    EXPECT_EQ(stage.take(), "A.leave");
    // With no time to wait for, each step falls through to the next, and one frame holds the whole
    // change.
    EXPECT_EQ(stage.frame(), "A.left A.unload A.dispose B.create B.load B.enter B.entered");
    EXPECT_EQ(stage.manager->transition(), nullptr);
    EXPECT_TRUE(b->isActive());
    EXPECT_EQ(a->sightFlags(), 0u);
}

TEST(FadeTransition, FullChangeFrameByFrame)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    stage.show(a);
    auto fade = Stage::fade(0.5, 0.5);
    stage.manager->changeSight(b, fade);
    // Discards the A.leave raised by changeSight().
    stage.take();
    // Fade-out over two frames; B is created only in the frame A is disposed.
    EXPECT_EQ(stage.frame(), "");
    // One frame is 0.25 of 0.5 seconds, so the fade-out stands at half. Alpha rises to 1 at the
    // swap and falls again during the fade-in, passing 0.5 once more.
    EXPECT_FLOAT_EQ(fade->fadeAlpha(), 0.5f);
    EXPECT_TRUE(fade->isRunning());
    EXPECT_EQ(stage.frame(), "A.left A.unload A.dispose B.create B.load B.enter");
    EXPECT_FLOAT_EQ(fade->fadeAlpha(), 1.0f);
    // Fade-in: the transition no longer counts as running once B is shown.
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(stage.frame(), "");
    EXPECT_FLOAT_EQ(fade->fadeAlpha(), 0.5f);
    EXPECT_EQ(stage.frame(), "B.entered");
    EXPECT_EQ(stage.manager->transition(), nullptr);
}

// Each gate holds its step for as long as it says no; nothing later in that
// frame happens, and the step runs in the frame it opens.
struct GateCase {
    const char* name;
    // Plain function pointers are enough, because the lambdas in the table capture nothing and get
    // both sights as arguments.
    void (*close)(zektest::ScriptedSight& from, zektest::ScriptedSight& to);
    void (*open)(zektest::ScriptedSight& from, zektest::ScriptedSight& to);
    // Frame logs with the gate closed (two frames), then the frame it opens.
    std::vector<std::string> expected;
};

TEST(FadeTransition, GatesHoldTheirStep)
{
    using S = zektest::ScriptedSight;
    // The fades are zero, so without a gate everything would fit into one frame. Whatever is
    // absent from a row's first log is held by its gate. The empty second log shows that waiting
    // doesn't repeat hooks already run.
    const std::vector<GateCase> cases = {
        { "canUnload holds the old sight loaded and the new one uncreated",
            [](S& f, S&) { f.gateUnload = false; }, [](S& f, S&) { f.gateUnload = true; },
            { "A.left", "", "A.unload A.dispose B.create B.load B.enter B.entered" } },
        { "canDispose holds the old sight created; the new one waits",
            [](S& f, S&) { f.gateDispose = false; }, [](S& f, S&) { f.gateDispose = true; },
            { "A.left A.unload", "", "A.dispose B.create B.load B.enter B.entered" } },
        { "canLoad holds the new sight created", [](S&, S& t) { t.gateLoad = false; },
            [](S&, S& t) { t.gateLoad = true; },
            { "A.left A.unload A.dispose B.create", "", "B.load B.enter B.entered" } },
        { "canEnter holds the new sight loaded", [](S&, S& t) { t.gateEnter = false; },
            [](S&, S& t) { t.gateEnter = true; },
            { "A.left A.unload A.dispose B.create B.load", "", "B.enter B.entered" } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Stage stage;
        auto a = stage.sight("A");
        auto b = stage.sight("B");
        stage.show(a);
        // The gate is closed only after show(), so that A comes on screen normally first.
        row.close(*a, *b);
        stage.manager->changeSight(b, Stage::fade(0, 0));
        stage.take();
        std::vector<std::string> seen = stage.frames(2);
        EXPECT_TRUE(stage.manager->isTransitionRunning());
        // The old sight is never loaded at the same time as the new one.
        EXPECT_FALSE(a->isLoaded() && b->isLoaded());
        row.open(*a, *b);
        // One frame after opening must finish all the remaining steps, down to B.entered.
        seen.push_back(stage.frame());
        EXPECT_EQ(seen, row.expected);
        EXPECT_TRUE(b->isActive());
        EXPECT_EQ(stage.manager->transition(), nullptr);
    }
}

TEST(FadeTransition, SkipsEndFadesAtOnce)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    stage.show(a);
    a->skipOut = true;
    b->skipIn = true;
    // At four frames a second each fade would last 40 frames. The outgoing sight decides about the
    // fade-out and the incoming one about the fade-in, so both flags are needed to finish in one
    // frame.
    stage.manager->changeSight(b, Stage::fade(10, 10));
    stage.take();
    EXPECT_EQ(stage.frame(), "A.left A.unload A.dispose B.create B.load B.enter B.entered");
}

TEST(SightManager, ChangesDuringAFadeOutKeepOnlyTheLastRequest)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    auto c = stage.sight("C");
    auto d = stage.sight("D");
    stage.show(a);
    stage.manager->changeSight(b, Stage::fade(0.5, 0.5));
    stage.frame();
    // The fade to B is half-way out, so this request has to wait. There is room for one waiting
    // sight, and the request for D replaces C before any of C's hooks has run.
    stage.manager->changeSight(c, Stage::fade(0, 0));
    stage.manager->changeSight(d, Stage::fade(0, 0));
    EXPECT_EQ(stage.manager->pendingSight(), d);
    EXPECT_EQ(stage.take(), "");
    EXPECT_THAT(stage.frames(3),
        ElementsAre("A.left A.unload A.dispose B.create B.load B.enter", "",
            // B's transition finishes and is dropped; the pending change starts at once.
            "B.entered B.leave"));
    // D's change began at the end of the previous frame with B.leave, so this frame can carry out
    // all the rest.
    EXPECT_EQ(stage.frame(), "B.left B.unload B.dispose D.create D.load D.enter D.entered");
    EXPECT_EQ(c->sightFlags(), 0u);
    EXPECT_EQ(stage.manager->currentSight(), d);
    EXPECT_EQ(stage.manager->pendingSight(), nullptr);
}

TEST(SightManager, ChangeDuringTheFadeInStartsAtOnce)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    auto c = stage.sight("C");
    stage.show(a);
    // No fade-out and a fade-in of four frames, so after a single frame B is shown but still
    // entering.
    stage.manager->changeSight(b, Stage::fade(0, 1));
    stage.take();
    EXPECT_EQ(stage.frame(), "A.left A.unload A.dispose B.create B.load B.enter");
    // Once the new sight is shown the transition no longer counts as running, so the request isn't
    // queued. B gets its leave although entered was never called on it.
    stage.manager->changeSight(c, Stage::fade(0, 0));
    EXPECT_EQ(stage.take(), "B.leave");
    EXPECT_EQ(stage.manager->pendingSight(), nullptr);
    EXPECT_EQ(stage.frame(), "B.left B.unload B.dispose C.create C.load C.enter C.entered");
}

TEST(SightManager, ClearTearsTheAbandonedTransitionDownFirst)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    auto c = stage.sight("C");
    stage.show(a);
    stage.manager->changeSight(b, Stage::fade(1, 1));
    stage.frame();
    // Closing this gate stalls the teardown half-way, which makes visible what has to wait for it.
    a->gateDispose = false;
    // The current sight is dropped at once, but the abandoned transition is kept as the outgoing
    // one until its sights are gone.
    stage.manager->clear();
    EXPECT_EQ(stage.manager->currentSight(), nullptr);
    stage.manager->changeSight(c, Stage::fade(0, 0));
    stage.take();
    // While the old sight refuses to go, the new transition is not updated.
    EXPECT_EQ(stage.frame(), "A.left A.unload");
    EXPECT_EQ(stage.frame(), "");
    a->gateDispose = true;
    // Opening the gate finishes the teardown, and C's change still runs in that same frame. B was
    // never created, so it has no flags to clear.
    EXPECT_EQ(stage.frame(), "A.dispose C.create C.load C.enter C.entered");
    EXPECT_EQ(stage.manager->outgoingTransition(), nullptr);
    EXPECT_EQ(b->sightFlags(), 0u);
}

TEST(SightManager, ClearTearsDownFromSightThenToSight)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    stage.show(a);
    stage.manager->changeSight(b, Stage::fade(0, 1));
    stage.frame(); // B entering
    // B is still fading in, so this change starts at once and B becomes the sight to leave. The
    // take() that follows discards its B.leave.
    stage.manager->changeSight(stage.sight("C"), Stage::fade(0, 0));
    stage.take();
    // C's transition has B as from-sight; abandon it.
    stage.manager->clear();
    // C had not been created, so it contributes no hooks, and the transition is released in the
    // same frame.
    EXPECT_EQ(stage.frame(), "B.left B.unload B.dispose");
    EXPECT_EQ(stage.manager->outgoingTransition(), nullptr);
}

TEST(SightManager, EmptyTransitionReplacesTheSightSilently)
{
    Stage stage;
    auto a = stage.sight("A");
    auto b = stage.sight("B");
    stage.show(a);
    // Without a transition the current sight is simply swapped: no hook runs on either sight, and
    // A keeps its active state.
    stage.manager->changeSight(b, nullptr);
    EXPECT_EQ(stage.frame(), "");
    EXPECT_EQ(stage.manager->currentSight(), b);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(stage.manager->canLoad() && !b->canLoad());
    stage.manager->clear(); // no transition: nothing changes
    EXPECT_EQ(stage.manager->currentSight(), b);
}

TEST(FadeTransition, FadeRectangleCoversTheCameraView)
{
    camera::OrthoCamera camera;
    // The viewport's corner and the camera's position are both non-zero, so leaving either out of
    // the calculation would change the result.
    camera.setViewport({ 10, 20, 1280, 720 });
    camera.setPosition({ 100.0f, 50.0f, 0.0f });
    camera.update();
    const glm::vec4 rect = sight::FadeTransition::fadeRectangle(camera);
    const glm::mat4 inverse = glm::inverse(camera.view());
    // The inverse view takes the viewport's corner back to world space. The fade rectangle must
    // start there and keep the viewport's width and height.
    const glm::vec4 corner = inverse * glm::vec4(10.0f, 20.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(rect.x, corner.x);
    EXPECT_FLOAT_EQ(rect.y, corner.y);
    EXPECT_FLOAT_EQ(rect.z, 1280.0f);
    EXPECT_FLOAT_EQ(rect.w, 720.0f);
}
