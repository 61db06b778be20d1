/*
 * Tests a Context as the root of a frame: its clock, the services it makes on demand, their
 * release in finalize, and the order of calls in a rendered frame. Subclasses override the factory
 * methods to supply recording or counting services, and the assertions then read the log or the
 * counters. Time comes from a variable in the test and the renderer gets a null GL table, so
 * results depend on neither real time nor a graphics context.
 */
#include "engine/framework/Context.h"
#include "../support/NullGl.h"
#include "engine/camera/OrthoCamera.h"
#include "engine/file/FileManager.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zek;
using framework::Context;

namespace {

// The state is the address of the test's own variable, read anew on each call, so changing the
// variable moves time. The variable must live as long as the clock is in use.
int64_t fakeClock(void* state)
{
    return *static_cast<int64_t*>(state);
}

// Records its frame hooks, renders without GL, counts renderer frames.
class TestContext : public Context {
public:
    void onUpdate(std::shared_ptr<Context>) override { log.push_back("onUpdate"); }
    std::unique_ptr<render::Renderer> createRenderer() override
    {
        ++renderersMade;
        // The recorder writes into this context's log, which puts renderer calls and context calls
        // in one sequence.
        return std::make_unique<Recorder>(self(), log);
    }
    bool render(render::Renderer& renderer, const render::RenderParam& param) override
    {
        // to_string turns the comparison into 0 or 1, so "camera=1" means that the context's own
        // camera was current during the draw.
        log.push_back("render camera=" + std::to_string(renderer.getCamera() == camera()));
        return Context::render(renderer, param);
    }

    class Recorder : public render::Renderer {
    public:
        Recorder(std::shared_ptr<Context> context, std::vector<std::string>& log)
            : Renderer(std::move(context), zektest::nullGl())
            , m_log(&log)
        {
        }
        // Does not call the base, unlike beginFrame and endFrame, which forward so that the
        // renderer's frame state is kept.
        void initialize() override { m_log->push_back("initialize"); }
        void beginFrame(const camera::Viewport& r) override
        {
            m_log->push_back("begin " + std::to_string(r.width));
            Renderer::beginFrame(r);
        }
        void endFrame() override
        {
            m_log->push_back("end");
            Renderer::endFrame();
        }

    private:
        std::vector<std::string>* m_log;
    };

    std::vector<std::string> log;
    int renderersMade = 0;
};

// A child of the resource manager cannot be added; a probe child of our own
// context shows the walk instead.
class ChildCounting : public resource::ResourceManager {
public:
    using ResourceManager::ResourceManager;
    void onUpdate(std::shared_ptr<Context>) override { ++updates; }
    int updates = 0;
};

// Swaps in the counting manager through the factory method. Building it calls getFileManager(), so
// asking for the resource manager brings a file manager into being as well.
class ContextWithProbeManager : public Context {
public:
    std::shared_ptr<resource::ResourceManager> createResourceManager() override
    {
        return std::make_shared<ChildCounting>(&getFileManager());
    }
};

} // namespace

TEST(Context, FrameTimeFromTheInjectedClock)
{
    auto context = std::make_shared<TestContext>();
    int64_t now = 10000;
    context->stopwatch().setClock(&fakeClock, &now);
    context->updateFrame();
    EXPECT_EQ(context->frameTime().amount, 0);
    // The first frame has no earlier reading to subtract, so it lasts 0/1 and the starting value
    // of 10000 does not show up as elapsed time.
    EXPECT_EQ(context->frameTime().unit, 1);
    now += 16;
    context->updateFrame();
    EXPECT_EQ(context->frameTime().amount, 16);
    // 10016 - 10000 gives 16/1000: the clock counts milliseconds.
    EXPECT_EQ(context->frameTime().unit, 1000);

    context->setFixedFrameRate(60);
    now += 250;
    context->updateFrame();
    // With a fixed rate the 250 ms that passed are ignored, and the frame counts as exactly 1/60
    // s.
    EXPECT_EQ(context->frameTime().amount, 1);
    EXPECT_EQ(context->frameTime().unit, 60);
    // A context without a resource manager walks only itself.
    EXPECT_EQ(context->log, std::vector<std::string>({ "onUpdate", "onUpdate", "onUpdate" }));
    EXPECT_FALSE(context->hasResourceManager());
}

TEST(Context, ResourceManagerIsTheOnlyChildAndFinalizeDropsServices)
{
    auto context = std::make_shared<ContextWithProbeManager>();
    // The cast holds because createResourceManager makes a ChildCounting.
    auto& manager = static_cast<ChildCounting&>(context->getResourceManager());
    EXPECT_TRUE(context->hasFileManager());
    EXPECT_EQ(manager.fileManager(), &context->getFileManager());
    EXPECT_EQ(context->getFileManager().getContext(), context);
    context->updateFrame();
    context->updateFrame();
    EXPECT_EQ(manager.updates, 2);

    const auto* oldManager = &manager;
    // This reference also makes the address comparison below meaningful: while the old object
    // exists, a new one cannot be placed at its address.
    auto keep = context->resourceManagerPointer(); // the old manager lives while someone holds it
    text::TextManager* text = &context->getTextManager();
    context->finalize();
    EXPECT_FALSE(context->hasResourceManager());
    EXPECT_FALSE(context->hasFileManager());
    EXPECT_FALSE(context->hasRenderer());
    // The text manager outlives finalize, unlike the file manager, the resource manager and the
    // renderer.
    EXPECT_EQ(&context->getTextManager(), text);
    // The getters make fresh ones afterwards: a new resource manager with a new file manager.
    auto& fresh = context->getResourceManager();
    EXPECT_NE(&fresh, oldManager);
    EXPECT_TRUE(context->hasFileManager());
    EXPECT_EQ(fresh.fileManager(), &context->getFileManager());
}

TEST(Context, ResetTextManagerMakesANewOne)
{
    auto context = std::make_shared<Context>();
    text::TextManager* first = &context->getTextManager();
    // typeid on the dereferenced pointer gives the dynamic type, so a plain Context makes exactly
    // a TextManager and not a subclass.
    EXPECT_EQ(typeid(*first), typeid(text::TextManager));
    EXPECT_EQ(&context->getTextManager(), first);
    context->resetTextManager();
    EXPECT_NE(&context->getTextManager(), first);
    EXPECT_EQ(&context->getPhysicsManager(), &context->getPhysicsManager());
    // The manager leads back to the context that made it.
    EXPECT_EQ(context->getPhysicsManager().getContext(), context);
}

TEST(Context, RenderFrameDrawsTheTreeWithTheScreenCamera)
{
    auto context = std::make_shared<TestContext>();
    context->renderFrame({ 0, 0, 640, 480 });
    EXPECT_EQ(
        context->log, std::vector<std::string>({ "initialize", "begin 640", "render camera=1", "end" }));
    EXPECT_EQ(context->camera()->viewport(), (camera::Viewport { 0, 0, 640, 480 }));
    EXPECT_EQ(context->renderersMade, 1);
    // The camera is left alone while the rectangle stays the same: a matrix set
    // by hand survives the second frame.
    const glm::mat4 marker(2.0f);
    // A matrix that the camera would not compute for these rectangles, so its survival or loss
    // shows whether the projection was set again. It stays at 640 wide and is replaced at 800.
    context->camera()->setProjection(marker);
    context->renderFrame({ 0, 0, 640, 480 });
    EXPECT_EQ(context->camera()->projection(), marker);
    context->renderFrame({ 0, 0, 800, 480 });
    EXPECT_NE(context->camera()->projection(), marker);
    EXPECT_EQ(context->viewport().width, 800);
    // The changed size reuses the renderer made for the first frame.
    EXPECT_EQ(context->renderersMade, 1);
    // The renderer's camera stack is balanced after every frame.
    EXPECT_EQ(context->getRenderer().getCamera(), nullptr);
}

TEST(Context, IdlePassesTheContextsOwnPointer)
{
    struct Idling : Context {
        // Keeps a bare address for comparison; storing the shared_ptr would make the context own
        // itself.
        void onIdle(std::shared_ptr<Context> c) override { seen = c.get(); }
        Context* seen = nullptr;
    };
    auto context = std::make_shared<Idling>();
    context->idle();
    EXPECT_EQ(context->seen, context.get());
}
