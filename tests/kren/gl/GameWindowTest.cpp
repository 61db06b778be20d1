// The game's main frame with its real canvas on the test application's context: the frame loop runs
// the context, the canvas marks itself hidden while the frame is hidden, mouse input reaches the tree
// in design units, and closing stops the loop and removes the window.

#include "KrenWxEnvironment.h"

#include "engine/event/InputEvent.h"
#include "kren/platform/wx/Canvas.h"
#include "kren/platform/wx/MainFrame.h"

using kren::platform::wx::MainFrame;
using namespace std::chrono;

namespace {

[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

} // namespace

TEST(GameWindow, FrameLoopRunsTheContextAndClosingEndsIt)
{
    auto& application = krentest::app();
    auto context = std::static_pointer_cast<krentest::PaintingContext>(application.getContext());
    auto* frame = new MainFrame(&application, context);
    auto destroyed = std::make_shared<bool>(false);
    frame->Bind(wxEVT_DESTROY, [destroyed, frame](wxWindowDestroyEvent& event) {
        *destroyed = *destroyed || event.GetEventObject() == frame;
        event.Skip();
    });
    frame->Show();
    auto* canvas = frame->canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isStarted());
    EXPECT_FLOAT_EQ(canvas->framesPerSecond(), 60.0f);

    // The frame thread ticks the context once the window thread has idled.
    const uint64_t ticks = context->runningTicks();
    ASSERT_TRUE(
        krentest::runEventLoopUntil([&] { return context->runningTicks() > ticks + 5; }, seconds(20)));
    EXPECT_EQ(canvas->state() & zek::platform::wx::Canvas::windowHiddenBit, 0u);
    EXPECT_GT(canvas->profiler().entry("Update").count, 0);
    EXPECT_TRUE(krentest::runEventLoopUntil(
        [&] { return canvas->profiler().entry("Render").count > 0; }, seconds(20)));

    // Hidden: the canvas stops waiting for paints and the loop goes on.
    frame->Hide();
    EXPECT_TRUE(krentest::runEventLoopUntil(
        [&] { return (canvas->state() & zek::platform::wx::Canvas::windowHiddenBit) != 0; }, seconds(10)));
    const uint64_t hiddenTicks = context->runningTicks();
    EXPECT_TRUE(
        krentest::runEventLoopUntil([&] { return context->runningTicks() > hiddenTicks + 5; }, seconds(20)));
    frame->Show();
    EXPECT_TRUE(krentest::runEventLoopUntil(
        [&] { return (canvas->state() & zek::platform::wx::Canvas::windowHiddenBit) == 0; }, seconds(10)));

    // A click in the middle of the canvas arrives in the middle of the design space, y up.
    const wxSize client = canvas->GetClientSize();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition({ client.GetWidth() / 2, client.GetHeight() / 4 });
    canvas->onMouse(press);
    auto* front = context->overlays[3];
    const auto inputs = [&] { return front->count<zek::event::InputEvent>(); };
    ASSERT_TRUE(krentest::runEventLoopUntil([&] { return inputs() > 0; }, seconds(10)));
    {
        std::lock_guard lock(front->mutex);
        for (const auto& event : front->events) {
            if (const auto* input = dynamic_cast<const zek::event::InputEvent*>(event.get())) {
                const wxPoint expected = kren::platform::wx::Canvas::mapToDesign(
                    { client.GetWidth() / 2, client.GetHeight() / 4 }, client);
                EXPECT_FLOAT_EQ(input->x, static_cast<float>(expected.x));
                EXPECT_FLOAT_EQ(input->y, static_cast<float>(expected.y));
            }
        }
    }

    // With no scene the final jump has nothing to wait for: the loop stops and the window goes.
    frame->Close(false);
    EXPECT_TRUE(krentest::runEventLoopUntil([&] { return *destroyed; }, seconds(10)));
    const uint64_t afterClose = context->runningTicks();
    krentest::runEventLoopUntil([] { return false; }, milliseconds(100));
    EXPECT_EQ(context->runningTicks(), afterClose);
}
