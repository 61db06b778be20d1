// A full battle table on the display's driver (Mesa under Xvfb in scripts/bench) with the compiled
// content pack: the 136-tile wall after the deal, four hands of 13, six discards and one meld a
// seat, two dice and two riichi sticks, drawn by the 3D scene with its shadow pass into a
// 1280 x 960 target. Measures the frame thread's update walk and the window thread's render
// submission (CPU time of the calling thread; the driver's own rasteriser threads are left out),
// each with its share of a 16.7 ms frame. Target: update plus render under 4 ms.
// Under Mesa's software rasteriser most of the calling thread's render time is the driver's own
// (vertex work, binning and waking its threads), so the render is also measured with the draw
// calls themselves left out (every state, uniform and bind call still reaches the driver): that
// is the submission the game controls.
// Baseline beside them: the same frame with nothing but the clear.

#include "../tests/kren/battle/BattleFixture.h"
#include "zek/gl/RenderGlContext.h"

#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/DiceManager.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/RichiManager.h"
#include "kren/render/Renderer.h"
#include "tov/Command.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <glm/ext/matrix_transform.hpp>
#include <memory>
#include <numbers>
#include <thread>

namespace {

constexpr double frameMs = 1000.0 / 60.0;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

class Table {
public:
    Table()
    {
        if (!gl.ok()) {
            return;
        }
        context = std::make_shared<krentest::TestContext>();
        context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        context->setFixedFrameRate(60.0);
        renderer = std::make_unique<kren::render::Renderer>(context);
        submitOnly = std::make_unique<kren::render::Renderer>(context, withoutDraws());
        sight = std::make_shared<krentest::FakeBattleSight>(context);
        sight->game->setRules(std::make_shared<tov::mj::Config>());
        for (int seat = 0; seat < 4; ++seat) {
            sight->players[seat] = std::make_shared<kren::battle::Player>(sight, seat);
        }
        sight->scene = std::make_shared<kren::battle::BattleScene>(sight);
        sight->scene->buildTable();
        auto& manager = context->getResourceManager();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(manager.isIdle() && sight->scene->isLoaded()) && std::chrono::steady_clock::now() < until) {
            manager.onUpdate(context);
            manager.draw(*renderer, zek::render::RenderParam());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!sight->scene->isLoaded()) {
            return;
        }
        sight->scene->start();
        deal();
        target = std::make_shared<zek::render::RenderTarget>();
        target->setColorBuffer(std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8), 0);
        target->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
        ready = true;
    }

    // Wall, break, 13 tiles a hand, six discards and a pon a seat, the dice and two sticks.
    void deal()
    {
        auto& scene = *sight->scene;
        auto& tiles = *scene.tiles();
        tiles.resetWall();
        tiles.setWallBreak(0, 7);
        sight->replaying = true; // every move lands at once, as after a reconnection
        tiles.showDora(tov::mj::parseTile("5m"));
        for (int seat = 0; seat < 4; ++seat) {
            const auto& player = *sight->players[seat];
            for (int i = 0; i < 13; ++i) {
                auto tile = tiles.takeTileObject(false);
                tile->setTile(tov::mj::getTile(i % 3, i % 9 + 1, false));
                tile->moveQuick(player.handLocator(i, player.handTileAngle(tile->tile())));
            }
            for (int i = 0; i < 6; ++i) {
                auto tile = tiles.takeTileObject(false);
                tile->setTile(tov::mj::getTile(3, i % 7 + 1, false));
                const glm::vec3 river
                    = kren::battle::layoutPointF + glm::vec3(2.0f * (i % 6), 0.8f, 2.6f * (i / 6) + 6.0f);
                tile->setLocator(zek::math::ScaleLocator(player.seatMatrix()
                    * glm::translate(glm::mat4(1.0f), river)
                    * glm::rotate(glm::mat4(1.0f), -std::numbers::pi_v<float> / 2.0f, glm::vec3(1, 0, 0))));
            }
            for (int p = 0; p < 3; ++p) {
                auto tile = tiles.takeTileObject(false);
                tile->setTile(tov::mj::getTile(3, 5, false));
                const auto& at = kren::battle::meldLocator(1, p);
                tile->setLocator(zek::math::ScaleLocator(player.seatMatrix()
                    * glm::translate(glm::mat4(1.0f), glm::vec3(14.0f, 0.8f, 24.0f) + at.getPosition())
                    * glm::mat4_cast(at.getRotation())));
            }
        }
        tov::Command dice;
        dice.addArg("3");
        dice.addArg("4");
        dice.set("reconnect", "1");
        scene.dice()->roll(dice);
        scene.richiSticks()->placeStick(1);
        scene.richiSticks()->placeStick(3);
        sight->replaying = false;
    }

    void update()
    {
        context->updateFrame();
        sight->scene->update(context);
    }

    void render(bool withTable, bool draws = true)
    {
        zek::render::Renderer& r = draws ? static_cast<zek::render::Renderer&>(*renderer) : *submitOnly;
        r.beginFrame({ 0, 0, 1280, 960 });
        r.pushRenderTarget(target, { 1280, 960 });
        r.clear({ 0, 0, 0, 1 }, true);
        if (withTable) {
            sight->scene->render(r, zek::render::RenderParam());
        }
        r.popRenderTarget();
        r.endFrame();
    }

    // The system's GL with the draw calls left out.
    static const zek::render::GlApi& withoutDraws()
    {
        static const zek::render::GlApi table = [] {
            zek::render::GlApi gl = zek::render::GlApi::system();
            gl.drawElements = [](GLenum, GLsizei, GLenum, const void*) {};
            return gl;
        }();
        return table;
    }

    // Lets the driver finish outside the measured time, so queued work does not pile up.
    void drain() { glFinish(); }

    qvtest::RenderGlContext gl;
    std::shared_ptr<krentest::TestContext> context;
    std::unique_ptr<kren::render::Renderer> renderer;
    std::unique_ptr<kren::render::Renderer> submitOnly;
    std::shared_ptr<krentest::FakeBattleSight> sight;
    std::shared_ptr<zek::render::RenderTarget> target;
    bool ready = false;
};

Table& table()
{
    static Table instance;
    return instance;
}

void report(benchmark::State& state, double cpuMs)
{
    const double perFrame = cpuMs / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = perFrame;
    state.counters["share_of_16.7ms_%"] = perFrame / frameMs * 100.0;
}

// Measures `step` per iteration on this thread's CPU clock; `drain` (outside the timing) waits for the GL
// work to finish so that the next step starts on an idle driver.
template<typename Step> void measure(benchmark::State& state, Step step, bool drain)
{
    Table& t = table();
    if (!t.ready) {
        state.SkipWithError("no GL context or the pack did not load");
        return;
    }
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = threadCpuMs();
        step(t);
        cpu += threadCpuMs() - start;
        if (drain) {
            state.PauseTiming();
            t.drain();
            state.ResumeTiming();
        }
    }
    report(state, cpu);
}

void BM_Baseline_ClearOnly(benchmark::State& state)
{
    measure(
        state, [](Table& t) { t.render(false); }, true);
}

void BM_TableUpdate(benchmark::State& state)
{
    measure(
        state, [](Table& t) { t.update(); }, false);
}

void BM_TableRender(benchmark::State& state)
{
    measure(
        state, [](Table& t) { t.render(true); }, true);
}

void BM_TableRenderSubmission(benchmark::State& state)
{
    measure(
        state, [](Table& t) { t.render(true, false); }, true);
}

// One whole frame: the update walk, then the render submission. Target: under 4 ms.
void BM_TableFrame(benchmark::State& state)
{
    measure(
        state,
        [](Table& t) {
            t.update();
            t.render(true);
        },
        true);
    state.counters["target_ms"] = 4.0;
}

} // namespace

BENCHMARK(BM_Baseline_ClearOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRenderSubmission)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);
