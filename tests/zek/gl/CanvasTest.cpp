#include "WxTestApplication.h"

#include "WaitFor.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

using namespace std::chrono;
using zek::event::InputEvent;
using zek::platform::wx::Canvas;
using zektest::app;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new zektest::WxEnvironment);

// A shown frame with a canvas of the game's kind; destroyed with the fixture.
class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zektest::GameCanvasAttributes attributes;
        m_frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(320, 240));
        canvas = new Canvas(m_frame, attributes.display, attributes.context, &app(), wxSize(320, 240));
        m_frame->Show();
        context = &app().context();
    }
    void TearDown() override
    {
        canvas->stop();
        m_frame->Destroy();
        zektest::runEventLoop(milliseconds(20));
    }

    Canvas* canvas = nullptr;
    zektest::CountingContext* context = nullptr;

private:
    wxFrame* m_frame = nullptr;
};

} // namespace

TEST_F(CanvasFixture, FrameThreadAndWindowThreadRunInStepAt60)
{
    const int updatesAtStart = context->updates.load();
    canvas->start(60, true);
    // Before the first idle event the frame thread produces nothing.
    EXPECT_FALSE(
        qvtest::waitFor([&] { return context->updates.load() > updatesAtStart; }, milliseconds(250)));
    EXPECT_FALSE(canvas->isReady());

    // Input posted while started waits for the next update step.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition({ 5, 5 });
    canvas->onMouse(press);
    EXPECT_EQ(canvas->queuedInputCount(), 1u);
    const int queuedInputs = context->inputs.load();

    // The first idle event releases the frame thread; count from there. Both
    // threads make progress, however loaded the machine (a deadline, not a
    // window of counts)...
    ASSERT_TRUE(zektest::runEventLoopUntil([&] { return canvas->isReady(); }, seconds(20)));
    const int updatesBefore = context->updates.load();
    const int rendersBefore = context->renders.load();
    const auto started = steady_clock::now();
    ASSERT_TRUE(zektest::runEventLoopUntil(
        [&] {
            return context->updates.load() - updatesBefore >= 30
                && context->renders.load() - rendersBefore >= 15;
        },
        seconds(20)));
    const auto took = steady_clock::now() - started;
    const int updates = context->updates.load() - updatesBefore;
    const int renders = context->renders.load() - rendersBefore;
    const auto before = steady_clock::now();
    canvas->stop();
    const auto stopTook = duration_cast<milliseconds>(steady_clock::now() - before);
    std::printf("%d updates, %d renders, %d idles in %lld ms at 60 fps; stop took %lld ms\n", updates,
        renders, context->idles.load(), static_cast<long long>(duration_cast<milliseconds>(took).count()),
        static_cast<long long>(stopTook.count()));
    // ...and the frame thread never runs faster than its pace: every frame
    // lasts at least a 60 fps period less the pacer's margin. A loaded machine
    // only makes frames longer.
    const auto shortestFrame
        = nanoseconds(1'000'000'000 / 60 - zek::platform::wx::FramePacer::marginNanoseconds);
    EXPECT_GE(took, (updates - 2) * shortestFrame) << updates << " updates";

    EXPECT_TRUE(canvas->lastRenderHadContext());
    EXPECT_EQ(context->overlaps.load(), 0);
    EXPECT_EQ(context->inputs.load(), queuedInputs + 1);
    EXPECT_EQ(context->lastInputType.load(), InputEvent::Down);
    EXPECT_LT(stopTook, milliseconds(500));
    // Stopped: no more updates.
    const int afterStop = context->updates.load();
    zektest::runEventLoop(milliseconds(50));
    EXPECT_EQ(context->updates.load(), afterStop);
}

TEST_F(CanvasFixture, WindowThreadSleepsBetweenFrames)
{
    canvas->start(60, true);
    ASSERT_TRUE(zektest::runEventLoopUntil([&] { return canvas->isReady(); }, seconds(20)));
    const int updatesBefore = context->updates.load();
    const int idlesBefore = context->idles.load();
    const int rendersBefore = context->renders.load();
    zektest::runEventLoop(milliseconds(1000));
    const int updates = context->updates.load() - updatesBefore;
    const int idles = context->idles.load() - idlesBefore;
    const int renders = context->renders.load() - rendersBefore;
    canvas->stop();
    std::printf("1 s at 60 fps: %d updates, %d idle passes, %d renders\n", updates, idles, renders);
    // An idle pass or a few per frame and some for the toolkit's own events, never a spinning loop
    // (which ran thousands of passes a second). On a loaded machine frames drop while the toolkit's
    // own events do not, so the bound leaves room for them.
    EXPECT_GE(updates, 30);
    EXPECT_LE(idles, 5 * updates + 120);
    EXPECT_GE(renders, updates / 2);
}

TEST_F(CanvasFixture, StopBeforeTheFirstIdleIsPromptAndStartTwiceIsIgnored)
{
    canvas->start(30, true);
    canvas->start(60, false);
    EXPECT_FLOAT_EQ(canvas->framesPerSecond(), 30.0f);
    EXPECT_EQ(canvas->framePeriods().size(), 8u);
    EXPECT_NE(canvas->state() & Canvas::threadedBit, 0u);
    EXPECT_NE(canvas->state() & Canvas::mouseBoundBit, 0u);
    const auto before = steady_clock::now();
    canvas->stop();
    EXPECT_LT(steady_clock::now() - before, milliseconds(500));
    EXPECT_FALSE(canvas->isStarted());
    EXPECT_EQ(canvas->state() & Canvas::mouseBoundBit, 0u);
    // Started again after a stop, it runs.
    const int updatesBefore = context->updates.load();
    canvas->start(60, true);
    EXPECT_TRUE(
        zektest::runEventLoopUntil([&] { return context->updates.load() > updatesBefore + 2; }, seconds(10)));
}

TEST_F(CanvasFixture, UnthreadedCanvasUpdatesAtIdleAndNestedRenderDrawsNothing)
{
    // A render asked for inside an update of the same thread draws nothing.
    int rendersInside = -1;
    context->duringUpdate = [&] {
        const int before = context->renders.load();
        canvas->render();
        rendersInside = context->renders.load() - before;
    };
    canvas->update();
    EXPECT_EQ(rendersInside, 0);
    context->duringUpdate = nullptr;

    // Not started: input goes straight down the tree.
    auto input = std::make_shared<InputEvent>();
    input->type = InputEvent::Up;
    const int inputsBefore = context->inputs.load();
    canvas->postInputEvent(input);
    EXPECT_EQ(context->inputs.load(), inputsBefore + 1);
    EXPECT_EQ(context->lastInputType.load(), InputEvent::Up);
    EXPECT_EQ(canvas->queuedInputCount(), 0u);

    const int updatesBefore = context->updates.load();
    const int rendersBefore = context->renders.load();
    canvas->start(60, false);
    EXPECT_TRUE(zektest::runEventLoopUntil(
        [&] {
            return context->updates.load() > updatesBefore + 2 && context->renders.load() > rendersBefore;
        },
        seconds(10)));
}

TEST(Application, ContextIsMadeAndInitialisedOnceAndFinalisedAtExit)
{
    auto& application = app();
    const int made = application.contextsMade;
    auto first = application.getContext();
    auto again = application.getContext();
    EXPECT_EQ(first, again);
    auto& counting = static_cast<zektest::CountingContext&>(*first);
    EXPECT_EQ(counting.initializes.load(), 1);
    EXPECT_LE(application.contextsMade, made + 1);

    // The application's only child is the context.
    int children = 0;
    application.forEachChild([&](zek::framework::Component& c) {
        EXPECT_EQ(&c, first.get());
        ++children;
    });
    EXPECT_EQ(children, 1);

    EXPECT_EQ(application.OnExit(), 0);
    EXPECT_EQ(counting.finalizes.load(), 1);
    EXPECT_FALSE(application.hasContext());
    EXPECT_NE(application.getContext(), first);
}

TEST(Application, RootDirectoryFromTheProgramOrTheDirOption)
{
    auto& application = app();
    // By default: the program's folder.
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    EXPECT_EQ(application.rootDirectory(), wxFileName(program).GetPath(wxPATH_GET_VOLUME));

    struct Row {
        std::vector<const char*> args;
        wxString expected;
    };
    const wxString cwd = wxFileName::GetCwd();
    const Row rows[] = {
        { { "prog", "-D", "/data/./game/../root" }, "/data/root" },
        { { "prog", "--dir=relative/sub" }, cwd + "/relative/sub" },
    };
    for (const auto& row : rows) {
        wxCmdLineParser parser(static_cast<int>(row.args.size()), const_cast<char**>(row.args.data()));
        application.OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        EXPECT_TRUE(application.OnCmdLineParsed(parser));
        EXPECT_EQ(application.rootDirectory(), row.expected);
    }
}
