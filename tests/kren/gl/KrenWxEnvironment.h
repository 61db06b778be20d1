#pragma once
// One toolkit application per test process for the game's window tests: an engine application whose
// context is a test game context with a front overlay that paints the target's three bands. Runs
// under Xvfb.

#include "../support/TestContext.h"
#include "WxTestEnvironment.h"

#include "engine/platform/wx/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"

#include <gtest/gtest.h>

#include <functional>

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

// A test that needs the process's context to be of its own kind sets this before the application is
// first asked for its context; the painting context serves otherwise.
using ContextFactory = std::function<std::shared_ptr<zek::framework::Context>()>;
inline ContextFactory& contextFactory()
{
    static ContextFactory factory;
    return factory;
}

class TestApplication : public zek::platform::wx::Application {
public:
    std::shared_ptr<zek::framework::Context> createContext() override
    {
        if (contextFactory()) {
            return contextFactory()();
        }
        return std::make_shared<PaintingContext>();
    }
    PaintingContext& context() { return static_cast<PaintingContext&>(*getContext()); }
};

inline TestApplication& app()
{
    return static_cast<TestApplication&>(*wxTheApp);
}

using WxEnvironment = qvtest::WxTestEnvironment<TestApplication>;
using qvtest::runEventLoopUntil;

inline void addEnvironmentOnce()
{
    static bool added = false;
    if (!added) {
        added = true;
        ::testing::AddGlobalTestEnvironment(new WxEnvironment);
    }
}

} // namespace krentest
