#pragma once
// One toolkit application per test process for the window tests, with a
// context that counts its frame hooks and notices an update and a render
// overlapping. Runs under Xvfb.

#include "engine/event/InputEvent.h"
#include "engine/framework/Context.h"
#include "engine/platform/wx/Application.h"
#include "engine/platform/wx/Canvas.h"

#include "WxTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <wx/frame.h>

namespace zektest {

class CountingContext : public zek::framework::Context {
public:
    void initialize() override { ++initializes; }
    void finalize() override
    {
        ++finalizes;
        Context::finalize();
    }
    void onUpdate(std::shared_ptr<Context>) override
    {
        enter();
        ++updates;
        if (duringUpdate) {
            duringUpdate();
        }
        leave();
    }
    void onEvent(std::shared_ptr<zek::event::Event> event) override
    {
        if (auto* input = dynamic_cast<zek::event::InputEvent*>(event.get())) {
            lastInputType = input->type;
            ++inputs;
        }
    }
    void onIdle(std::shared_ptr<Context>) override { ++idles; }
    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override
    {
        enter();
        ++renders;
        const bool result = Context::render(renderer, param);
        leave();
        return result;
    }

    std::atomic<int> initializes { 0 };
    std::atomic<int> finalizes { 0 };
    std::atomic<int> updates { 0 };
    std::atomic<int> renders { 0 };
    std::atomic<int> idles { 0 };
    std::atomic<int> inputs { 0 };
    std::atomic<int> lastInputType { 0 };
    std::atomic<int> overlaps { 0 };
    std::function<void()> duringUpdate;

private:
    void enter()
    {
        if (m_inside.fetch_add(1) != 0) {
            ++overlaps;
        }
    }
    void leave() { m_inside.fetch_sub(1); }
    std::atomic<int> m_inside { 0 };
};

class TestApplication : public zek::platform::wx::Application {
public:
    std::shared_ptr<zek::framework::Context> createContext() override
    {
        ++contextsMade;
        return std::make_shared<CountingContext>();
    }
    CountingContext& context() { return static_cast<CountingContext&>(*getContext()); }
    int contextsMade = 0;
};

inline TestApplication& app()
{
    return static_cast<TestApplication&>(*wxTheApp);
}

using WxEnvironment = qvtest::WxTestEnvironment<TestApplication>;
using qvtest::runEventLoop;
using qvtest::runEventLoopUntil;

// What the game asks for: GL 2.1 compatibility, RGBA, 16-bit depth, double
// buffering and one sample buffer, without the sample buffer when the display
// has no such visual.
struct GameCanvasAttributes {
    wxGLAttributes display;
    wxGLContextAttrs context;
    GameCanvasAttributes()
    {
        wxGLAttributes wanted;
        wanted.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().SampleBuffers(1).EndList();
        wxGLAttributes plain;
        plain.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
        display = zek::platform::wx::Canvas::supportedAttributes(wanted, plain);
        context.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
    }
};

} // namespace zektest
