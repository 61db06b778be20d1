// The game context draws its tree into the 1280 x 960 target and letterboxes it into the window:
// pixels read back from a real GL window (Mesa under Xvfb).

#include "KrenWxEnvironment.h"

#include "engine/platform/wx/Canvas.h"

#include <GL/glew.h>
#include <array>
#include <wx/frame.h>

namespace {

// Runs during static initialization, before main, so the toolkit application exists by the time a
// test asks for it. Each test then opens a window, draws one frame into its back buffer and reads
// single pixels back, telling the picture from the bars by the overlay's flat band colours. The
// context belongs to the application, so its state carries over from one test to the next.
[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

using Pixel = std::array<uint8_t, 4>;
const Pixel black { 0, 0, 0, 255 };
const Pixel red { 255, 0, 0, 255 };
const Pixel green { 0, 255, 0, 255 };
const Pixel blue { 0, 0, 255, 255 };

class LetterboxFixture : public ::testing::TestWithParam<int> {
protected:
    void open(int width, int height)
    {
        wxGLAttributes display;
        // The double buffer matters: pixels are read from the back buffer.
        display.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
        wxGLContextAttrs attributes;
        attributes.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
        m_frame = new wxFrame(nullptr, wxID_ANY, "letterbox", wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE);
        canvas = new zek::platform::wx::Canvas(
            m_frame, display, attributes, &krentest::app(), wxSize(width, height));
        m_frame->SetClientSize(width, height);
        m_frame->Show();
        // The resize takes effect through window events, so the loop is pumped until the canvas
        // reports the requested size, for at most five seconds.
        krentest::runEventLoopUntil(
            [&] { return canvas->GetClientSize() == wxSize(width, height); }, std::chrono::seconds(5));
        context = &krentest::app().context();
        // The context outlives each window, so this update runs only while it is still waiting for
        // resources.
        if (context->runState() == kren::framework::Context::RunState::waitingForResources) {
            context->updateFrame();
        }
    }
    void TearDown() override
    {
        if (m_frame) {
            m_frame->Destroy();
            // Destroy only queues a top-level frame for deletion. The condition is never true, so
            // the loop runs its full 20 ms and can carry the deletion out; the canvas goes with
            // its parent.
            krentest::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
        }
    }
    // Draws one frame into the back buffer without swapping, so it can be read.
    bool drawFrame(int width, int height)
    {
        // GL calls act on the current context, so this must succeed before any drawing or reading.
        if (!canvas->SetCurrent(canvas->glContext())) {
            return false;
        }
        context->renderFrame({ 0, 0, width, height });
        glFinish();
        return true;
    }
    // GL counts rows from the bottom, so a small y lies in the green band. Call it only after
    // drawFrame, while the canvas's context is current.
    Pixel pixel(int x, int y)
    {
        Pixel p {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    zek::platform::wx::Canvas* canvas = nullptr;
    krentest::PaintingContext* context = nullptr;

private:
    wxFrame* m_frame = nullptr;
};

} // namespace

TEST_F(LetterboxFixture, A1440By900WindowShowsTheWholeTargetBetweenBars)
{
    open(1440, 900);
    ASSERT_TRUE(drawFrame(1440, 900));
    // Scale 0.9375: the target is 1200 x 900 from x = 120; each band is 112.5 rows high.
    struct Probe {
        int x;
        int y;
        Pixel expected;
        const char* where;
    };
    // The probes straddle each edge: columns 120 and 120 + 1200 = 1320, rows 112.5 and 900 - 112.5
    // = 787.5. Rows 110 and 115, for example, must differ in colour.
    const Probe probes[] = {
        { 60, 450, black, "left bar" },
        { 119, 450, black, "last column of the left bar" },
        { 121, 450, red, "first columns of the picture" },
        { 1318, 450, red, "last columns of the picture" },
        { 1321, 450, black, "right bar" },
        { 720, 50, green, "band below the design frame" },
        { 720, 110, green, "top of the lower band" },
        { 720, 115, red, "bottom of the design frame" },
        { 720, 784, red, "top of the design frame" },
        { 720, 790, blue, "band above the design frame" },
        { 720, 899, blue, "top row" },
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(pixel(probe.x, probe.y), probe.expected) << probe.where;
    }
}

TEST_F(LetterboxFixture, A1920By1080WindowShowsExactlyTheDesignFrame)
{
    open(1920, 1080);
    ASSERT_TRUE(drawFrame(1920, 1080));
    // Scale 1.5: the bands fall outside the window; every pixel is the design frame. The outermost
    // rows sample the band's edge through the texture's linear filter, so the probes start one in.
    const std::pair<int, int> probes[]
        = { { 0, 1 }, { 1919, 1 }, { 0, 1078 }, { 1919, 1078 }, { 960, 540 }, { 960, 2 }, { 960, 1077 } };
    for (const auto& [x, y] : probes) {
        EXPECT_EQ(pixel(x, y), red) << x << "," << y;
    }
}

TEST_F(LetterboxFixture, TargetIsMadeOnceAndAViewportWithoutHeightStillRunsTheOffscreenPass)
{
    open(640, 360);
    ASSERT_TRUE(drawFrame(640, 360));
    // Kept to compare after the zero-height frame, which must not remake either one.
    const auto target = context->offscreenTarget();
    const auto camera = context->offscreenCamera();
    ASSERT_NE(target, nullptr);
    int renderTasks = 0;
    context->postRenderTask([&] { ++renderTasks; });
    const int drawsBefore = context->bands->draws;
    ASSERT_TRUE(drawFrame(640, 0));
    EXPECT_EQ(renderTasks, 1);
    EXPECT_EQ(context->bands->draws, drawsBefore + 1);
    EXPECT_EQ(context->offscreenTarget(), target);
    EXPECT_EQ(context->offscreenCamera(), camera);
    EXPECT_FLOAT_EQ(context->designHeight(), 0.0f);
    // A normal frame afterwards shows that the zero design height does not stick.
    ASSERT_TRUE(drawFrame(1440, 900));
    EXPECT_NEAR(context->designHeight(), 816.0f, 0.01f);
}
