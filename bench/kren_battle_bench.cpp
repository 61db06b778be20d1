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
//
// BM_FourSeatsPlaying plays a hand on the same scene: the game server's lines of a deal, draws
// and discards of four seats, a pon and a riichi go through the real client's command handling
// to the battle's seat players, which move the tiles with their animations (no replay), one
// line every few frames. Each frame is the client's and the seats' step, the scene's update walk
// and its render; update and render CPU per frame are printed beside three baselines from the
// same run: the same table at rest after the hand (idle frame), the clear-only frame, and a bare
// toolkit window (bench/program/BareGlWindow.cpp, run as a child on the same display with the
// swap probe preloaded: its toolkit thread's CPU per swapped frame, clear and swap included).

#include "../tests/kren/battle/BattleFixture.h"
#include "../tests/kren/battle/ClientSight.h"
#include "../tests/kren/support/ClientFixture.h"
#include "program/StopChild.h"
#include "program/SwapProbe.h"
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
#include "kren/capture/Capture.h"
#include "kren/client/session/Client.h"
#include "kren/render/Renderer.h"
#include "tov/Command.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <glm/ext/matrix_transform.hpp>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double frameMs = 1000.0 / 60.0;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Builds the scene's table and loads it; false when it did not load within a minute.
template<class Context>
bool loadTable(kren::battle::BattleScene& scene, const std::shared_ptr<Context>& context,
    kren::render::Renderer& renderer)
{
    scene.buildTable();
    auto& manager = context->getResourceManager();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(manager.isIdle() && scene.isLoaded()) && std::chrono::steady_clock::now() < until) {
        manager.onUpdate(context);
        manager.draw(renderer, zek::render::RenderParam());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return scene.isLoaded();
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
        if (!loadTable(*sight->scene, context, *renderer)) {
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

// --- four seats playing

// The battle as the client's current scene, for the seat players' own command handling: the game
// state is the client's, the seats are the client's players, and moves animate (no replay).
class PlaySight : public krentest::ClientSight {
public:
    using ClientSight::ClientSight;
    bool isReplaying() const override { return false; }
    void playEffect(std::uint32_t, float) override { }
    std::uint32_t battleFlags() const override { return handInProgressFlag; }
    // No webcam: the capture thread is not what this measures.
    void prepareCapture() override { }
    std::unique_ptr<kren::capture::Capture> makeCapture(
        const std::shared_ptr<CaptureListener>&, bool) override
    {
        return nullptr;
    }
};

// The lines of one hand as the game server sends them to seat A0: the deal, six rounds of draws
// and discards, B0's riichi in the second round, A0's pon of C0's 5s in the third.
std::vector<std::string> handLines()
{
    std::vector<std::string> lines = { "kyokustart 0 A0 0 0 1z 1z 2z 3z 4z", "dice 3 4",
        "haipai A0 1m2m3m4m5m6m7m8m9m1p2p5s5s", "haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx",
        "haipai C0 xxxxxxxxxxxxxxxxxxxxxxxxxx", "haipai D0 xxxxxxxxxxxxxxxxxxxxxxxxxx", "dora 2z 1z" };
    const char* honours[] = { "1z", "2z", "3z", "4z", "5z", "6z", "7z" };
    const char* others[] = { "9s", "8p", "7s", "6p", "1s", "9p" };
    int wall = 69;
    for (int round = 0; round < 6; ++round) {
        const std::string own = honours[round % 7];
        const std::string other = others[round % 6];
        if (round != 3) { // the round after the pon, A0 has already discarded
            lines.push_back("tsumo A0 " + std::to_string(wall--) + " " + own);
            lines.push_back("sutehai A0 " + own + " tsumogiri");
        }
        lines.push_back("tsumo B0 " + std::to_string(wall--));
        if (round == 1) {
            lines.push_back("sutehai B0 " + other + " richi");
            lines.push_back("richi B0 -1000");
        } else {
            lines.push_back("sutehai B0 " + other + (round > 1 ? " tsumogiri" : ""));
        }
        lines.push_back("tsumo C0 " + std::to_string(wall--));
        if (round == 2) {
            lines.push_back("sutehai C0 5s");
            lines.push_back("open A0 (5s5s) 5s");
            lines.push_back("sutehai A0 9m");
            continue; // the turn passes to D0's right: B0
        }
        lines.push_back("sutehai C0 " + other);
        lines.push_back("tsumo D0 " + std::to_string(wall--));
        lines.push_back("sutehai D0 " + other);
    }
    return lines;
}

// Frames between two of the server's lines: a lively table, about five lines a second.
constexpr int framesPerLine = 12;

class PlayTable {
public:
    PlayTable()
    {
        if (!gl.ok()) {
            return;
        }
        context = harness.context;
        context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        context->setFixedFrameRate(60.0);
        renderer = std::make_unique<kren::render::Renderer>(context);
        // The context's first ticks start its run, whose jump to the logo logs the client out: the
        // seats come after it, and the logo's scene change is dropped.
        const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (context->runState() != kren::framework::Context::RunState::running
            && std::chrono::steady_clock::now() < started) {
            context->getResourceManager().onUpdate(context);
            context->updateFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        context->updateFrame();
        context->clearSights();
        client = harness.client;
        sight = std::make_shared<PlaySight>(context, client);
        client->setCurrentSight(sight);
        auto rules = std::make_shared<tov::mj::Config>();
        rules->players = 4;
        client->setRules(rules);
        feed("seat A0");
        for (const char* seat : { "A0", "B0", "C0", "D0" }) {
            feed(std::string("player ") + seat + " p" + seat);
        }
        sight->scene = std::make_shared<kren::battle::BattleScene>(sight);
        if (!loadTable(*sight->scene, context, *renderer)) {
            return;
        }
        sight->scene->start();
        target = std::make_shared<zek::render::RenderTarget>();
        target->setColorBuffer(std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8), 0);
        target->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
        lines = handLines();
        ready = true;
        // One hand unmeasured first: the driver builds its code for each state the hand shows once.
        for (std::size_t warm = 0; warm < handFrames(); ++warm) {
            update();
            render(true);
            glFinish();
        }
    }

    std::size_t handFrames() const { return (lines.size() + 2) * framesPerLine; }

    // What the seats hold now, as a line: shows that the hand was played on the table.
    std::string seatsShown() const
    {
        std::ostringstream out;
        for (int seat = 0; seat < 4; ++seat) {
            if (const auto player = sight->getPlayer(seat)) {
                out << (seat == 0 ? "" : ", ") << "ABCD"[seat] << "0 hand " << player->handObjects().size()
                    << " river " << player->riverObjects().size() << " melds " << player->melds().size();
            }
        }
        return out.str();
    }

    // The server's line through the client's own handling (unnumbered: no prompt waits on it).
    void feed(const std::string& text)
    {
        tov::Command command = krentest::line("0 " + text);
        client->handleMessage(command);
        // What the battle sight does itself for the lines its seats leave to it: the hand's fresh
        // wall, the dice and the riichi stick.
        if (!sight->scene) {
            return;
        }
        auto& scene = *sight->scene;
        if (text.rfind("kyokustart", 0) == 0) {
            scene.tiles()->resetWall();
            scene.dice()->clear();
        } else if (text.rfind("dice", 0) == 0) {
            scene.dice()->roll(command);
        } else if (text.rfind("richi B0", 0) == 0) {
            if (const auto player = sight->getPlayer(1)) {
                scene.richiSticks()->placeStick(player->relativeSeat());
            }
        }
    }

    // One frame's step: the next server line when its frame comes, the seats' step, the scene's walk.
    void update()
    {
        if (frame % framesPerLine == 0) {
            const std::size_t next = frame / framesPerLine;
            if (next < lines.size()) {
                feed(lines[next]);
            }
        }
        frame = (frame + 1) % handFrames();
        context->clock.advanceNanoseconds(16'666'667);
        context->updateFrame();
        const double seconds = 1.0 / 60.0;
        for (int seat = 0; seat < 4; ++seat) {
            if (const auto player = sight->getPlayer(seat)) {
                player->update(seconds);
            }
        }
        sight->scene->update(context);
    }

    // At rest: no line, the same walk.
    void updateAtRest()
    {
        context->clock.advanceNanoseconds(16'666'667);
        context->updateFrame();
        for (int seat = 0; seat < 4; ++seat) {
            if (const auto player = sight->getPlayer(seat)) {
                player->update(1.0 / 60.0);
            }
        }
        sight->scene->update(context);
    }

    void render(bool withTable)
    {
        renderer->beginFrame({ 0, 0, 1280, 960 });
        renderer->pushRenderTarget(target, { 1280, 960 });
        renderer->clear({ 0, 0, 0, 1 }, true);
        if (withTable) {
            sight->scene->render(*renderer, zek::render::RenderParam());
        }
        renderer->popRenderTarget();
        renderer->endFrame();
    }

    qvtest::RenderGlContext gl;
    krentest::ClientHarness harness;
    std::shared_ptr<krentest::ClientContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::unique_ptr<kren::render::Renderer> renderer;
    std::shared_ptr<PlaySight> sight;
    std::shared_ptr<zek::render::RenderTarget> target;
    std::vector<std::string> lines;
    std::size_t frame = 0;
    bool ready = false;
};

PlayTable& playTable()
{
    static PlayTable instance;
    return instance;
}

// CPU milliseconds a thread of a process has run (from its schedstat's first field, in ns); -1 when
// unreadable.
double threadCpuMsOf(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns)) {
        return -1.0;
    }
    return static_cast<double>(ns) * 1e-6;
}

double monotonicSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bare toolkit window's frame: the window program started on this display with the swap probe
// preloaded, left two seconds to settle, then its toolkit thread's CPU over three seconds divided
// by the frames it swapped meanwhile. Negative when it could not be measured.
double bareWindowFrameMs()
{
#if defined(QV_BARE_WINDOW) && defined(QV_SWAP_PROBE_LIBRARY)
    namespace fs = std::filesystem;
    const fs::path probeFile
        = fs::temp_directory_path() / ("qv_battle_bench_swaps_" + std::to_string(getpid()));
    {
        std::ofstream(probeFile).write(std::string(sizeof(SwapRecord), '\0').data(), sizeof(SwapRecord));
    }
    const int fd = open(probeFile.c_str(), O_RDWR);
    if (fd < 0) {
        return -1.0;
    }
    auto* record = static_cast<SwapRecord*>(
        mmap(nullptr, sizeof(SwapRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    if (record == MAP_FAILED) {
        return -1.0;
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("QV_SWAP_PROBE=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.push_back("LD_PRELOAD=" QV_SWAP_PROBE_LIBRARY);
    environment.push_back("QV_SWAP_PROBE=" + probeFile.string());
    std::vector<char*> envp;
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = QV_BARE_WINDOW;
    char* argv[] = { program.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    double perFrame = -1.0;
    if (spawned) {
        const auto swaps = [&] { return __atomic_load_n(&record->swaps, __ATOMIC_ACQUIRE); };
        const double deadline = monotonicSeconds() + 30.0;
        while (swaps() == 0 && monotonicSeconds() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (swaps() != 0) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const double cpu0 = threadCpuMsOf(pid, pid);
            const unsigned long long swaps0 = swaps();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const double cpu1 = threadCpuMsOf(pid, pid);
            const unsigned long long frames = swaps() - swaps0;
            if (cpu0 >= 0.0 && cpu1 >= 0.0 && frames > 0) {
                perFrame = (cpu1 - cpu0) / static_cast<double>(frames);
            }
        }
        stopChild(pid);
    }
    munmap(record, sizeof(SwapRecord));
    std::error_code ignored;
    fs::remove(probeFile, ignored);
    return perFrame;
#else
    return -1.0;
#endif
}

struct FrameFigures {
    double update = 0.0;
    double render = 0.0;
    double longest = 0.0; // update plus render of the longest frame
};

// `frames` frames of `step` then the table's render, each on this thread's CPU clock; the driver
// drains outside the timing.
template<typename Step>
FrameFigures measureFrames(PlayTable& t, std::size_t frames, Step step, bool withTable = true)
{
    FrameFigures figures;
    for (std::size_t i = 0; i < frames; ++i) {
        const double start = threadCpuMs();
        step();
        const double updated = threadCpuMs();
        t.render(withTable);
        const double rendered = threadCpuMs();
        figures.update += updated - start;
        figures.render += rendered - updated;
        figures.longest = std::max(figures.longest, rendered - start);
        glFinish();
    }
    figures.update /= static_cast<double>(frames);
    figures.render /= static_cast<double>(frames);
    return figures;
}

// One hand played, frame by frame; then the baselines of the same run. Print, not assert.
void BM_FourSeatsPlaying(benchmark::State& state)
{
    PlayTable& t = playTable();
    if (!t.ready) {
        state.SkipWithError("no GL context or the pack did not load");
        return;
    }
    const std::size_t frames = t.handFrames();
    FrameFigures playing;
    for (auto _ : state) {
        playing = measureFrames(t, frames, [&] { t.update(); });
    }
    // The loop's timing has ended: the baselines run outside it.
    const FrameFigures idle = measureFrames(t, 240, [&] { t.updateAtRest(); });
    const FrameFigures clearOnly = measureFrames(
        t, 240, [] {}, false);
    static const double bare = bareWindowFrameMs();

    constexpr double target = 4.0;
    const double frame = playing.update + playing.render;
    state.counters["update_ms"] = playing.update;
    state.counters["render_ms"] = playing.render;
    state.counters["frame_ms"] = frame;
    state.counters["longest_frame_ms"] = playing.longest;
    state.counters["idle_update_ms"] = idle.update;
    state.counters["idle_render_ms"] = idle.render;
    state.counters["clear_only_ms"] = clearOnly.render;
    state.counters["bare_window_ms"] = bare;
    state.counters["target_ms"] = target;
    const auto share = [&](double ms) { return ms / target * 100.0; };
    std::printf(
        "four seats playing, %zu frames of one hand (%s)\n"
        "CPU of the calling thread, ms per frame; target: update plus render under %.1f ms\n"
        "  update  %7.3f (%5.1f%% of the target)   idle frame %7.3f\n"
        "  render  %7.3f (%5.1f%% of the target)   idle frame %7.3f   clear-only frame %7.3f\n"
        "  frame   %7.3f (%5.1f%% of the target, %s)   idle frame %7.3f   bare toolkit window %7.3f%s\n"
        "  longest frame %7.3f\n",
        frames, t.seatsShown().c_str(), target, playing.update, share(playing.update), idle.update,
        playing.render, share(playing.render), idle.render, clearOnly.render, frame, share(frame),
        frame < target ? "met" : "missed", idle.update + idle.render, bare,
        bare < 0.0 ? " (not measured)" : "", playing.longest);
}

} // namespace

BENCHMARK(BM_Baseline_ClearOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRenderSubmission)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourSeatsPlaying)->Unit(benchmark::kMillisecond)->Iterations(1);
