#pragma once
// One toolkit application per test process for the game's window tests: an engine application whose
// context is a test game context with a front overlay that paints the target's three bands. Runs
// under Xvfb.

#include "../support/TestContext.h"

#include "engine/platform/wx/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace krentest {

// Paints the band below the design frame green, the frame red and the band above it blue, in the
// offscreen camera's coordinates.
class BandOverlay : public RecordingOverlay {
public:
    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam&) override
    {
        auto& quad = renderer.getScreenQuad();
        quad.drawRect({ 0, -120, 1280, 120 }, { 0, 1, 0, 1 });
        quad.drawRect({ 0, 0, 1280, 720 }, { 1, 0, 0, 1 });
        quad.drawRect({ 0, 720, 1280, 120 }, { 0, 0, 1, 1 });
        ++draws;
    }
    int draws = 0;
};

class PaintingContext : public TestContext {
public:
    std::shared_ptr<kren::framework::Overlay> createOverlay(OverlaySlot slot) override
    {
        if (slot != OverlaySlot::front) {
            return TestContext::createOverlay(slot);
        }
        auto made = std::make_shared<BandOverlay>();
        overlays[3] = made.get();
        bands = made.get();
        return made;
    }
    BandOverlay* bands = nullptr;
};

class TestApplication : public zek::platform::wx::Application {
public:
    std::shared_ptr<zek::framework::Context> createContext() override
    {
        return std::make_shared<PaintingContext>();
    }
    PaintingContext& context() { return static_cast<PaintingContext&>(*getContext()); }
};

inline TestApplication& app()
{
    return static_cast<TestApplication&>(*wxTheApp);
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (wxTheApp) {
            return;
        }
        // A toolkit assertion fails the test instead of waiting on a dialog nobody answers.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                               const wxString& message) {
            ADD_FAILURE_AT(file.utf8_string().c_str(), line)
                << "toolkit assertion " << condition.utf8_string() << ": " << message.utf8_string();
        });
        wxApp::SetInstance(new TestApplication);
        static int argc = 1;
        static char name[] = "kren_gl_tests";
        static char* argv[] = { name, nullptr };
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override
    {
        if (wxTheApp) {
            wxEntryCleanup();
        }
    }
};

inline void addEnvironmentOnce()
{
    static bool added = false;
    if (!added) {
        added = true;
        ::testing::AddGlobalTestEnvironment(new WxEnvironment);
    }
}

// Runs the toolkit's event loop until `done` answers true or `deadline` passes.
inline bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() >= until) {
            loop.Exit();
        }
    });
    timer.Start(5);
    loop.Run();
    timer.Stop();
    return done();
}

} // namespace krentest
