#pragma once
// A game context over a temporary resource folder, for the UI tests: settings in memory, a steady
// clock the test moves, an inert renderer (no GL), and the resource manager's loader thread. Cluster
// and level sources are compiled with the content compiler, as the build compiles the pack; `settle`
// steps the resource manager as the frame and window threads would until every request is in.

#include "../../zek/support/NullGl.h"
#include "../../zek/support/SettleResources.h"
#include "../support/PackEntry.h"
#include "../support/TestContext.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "content/ContentCompiler.h"
#include "engine/file/FileManager.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"
#include "kren/render/Renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace krentest {

class UiTestContext : public TestContext {
public:
    using TestContext::TestContext;
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<kren::render::Renderer>(self(), zektest::nullGl());
    }
    // Without recording overlays nothing but the tree holds what is dispatched.
    std::shared_ptr<kren::framework::Overlay> createOverlay(OverlaySlot slot) override
    {
        return recordEvents ? TestContext::createOverlay(slot) : nullptr;
    }
    bool recordEvents = true;
};

class UiFixture {
public:
    // A test may make the context itself, for one whose client is the real one.
    using ContextMaker = std::function<std::shared_ptr<UiTestContext>(ManualClock)>;
    explicit UiFixture(const ContextMaker& make = {})
        : context(make ? make(clock) : std::make_shared<UiTestContext>(clock))
    {
        context->getFileManager().setRootDirectory(dir.str() + "/");
    }
    ~UiFixture() { context->finalize(); }
    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    // Compiles one source (JSON text) of a kind of the content compiler to `path` below the root.
    void compile(const std::string& path, const std::string& kind, const std::string& json)
    {
        const std::string source = "src/" + path + ".json";
        dir.write(source, json);
        const std::filesystem::path target = dir.path() / path;
        std::filesystem::create_directories(target.parent_path());
        ASSERT_EQ(content::compileEntry({ path, kind, { source } }, dir.path(), target), "") << path;
    }
    // Compiles an entry of the game's own content/ folder to resource/<output>.
    void compilePackEntry(const std::string& output) { krentest::compilePackEntry(dir.path(), output); }

    // Steps the resource manager until it is idle; false after the deadline.
    bool settle()
    {
        return zektest::settleResources(context->getResourceManager(), context, context->getRenderer());
    }

    qvtest::TempDir dir;
    ManualClock clock;
    std::shared_ptr<UiTestContext> context;
};

} // namespace krentest
