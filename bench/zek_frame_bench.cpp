// Frame costs of the engine spine:
// - one update walk and one render walk over a tree of 10000 components;
// - the window thread's CPU use and its wake-ups (voluntary context switches)
//   while the canvas's frame loop runs an idle scene at 60 frames per second
//   (needs a display: scripts/bench runs under Xvfb). The frame thread wakes
//   the window thread once per finished frame; the idle pass marks the frame
//   and asks for a repaint, and the paint renders and swaps. Baseline: 16 to
//   37 % of a core while the idle handler kept asking for idle events; target
//   under 5 %. Beside it, the shares of that CPU spent in the render step and
//   in the buffer swap within it, so that the GL driver's part can be told
//   from the frame loop's and the toolkit's.
//
// Under Xvfb the GL is the software rasterizer, whose swap hands the frame to
// helper threads (one per processor unless LP_NUM_THREADS says otherwise): at
// every swap the window thread wakes each helper, a system call apiece, and
// sleeps until they are done, work a GPU driver does not put on it (here 15
// helpers cost it about 0.3 ms a frame, one helper 0.03 ms). So the bench
// holds the rasterizer to one helper when the caller has not chosen a number.
// The setting is read once per process, so the default fan-out cannot be
// measured in the same run: run with LP_NUM_THREADS=$(nproc) for that figure.

#include "engine/framework/ComponentNode.h"
#include "engine/framework/Context.h"
#include "engine/platform/wx/Application.h"
#include "engine/platform/wx/Canvas.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

using namespace zek;

namespace {

// A GL table whose start-up fails: the renderer then draws nothing, so the walk
// itself is what is measured.
const render::GlApi& nullGl()
{
    static const render::GlApi table = [] {
        render::GlApi gl = render::GlApi::system();
        gl.initialize = []() -> GLenum { return GLEW_ERROR_NO_GL_VERSION; };
        return gl;
    }();
    return table;
}

class Leaf : public framework::Component {
public:
    void onUpdate(std::shared_ptr<framework::Context>) override { ++m_ticks; }
    void draw(render::Renderer&, const render::RenderParam&) override { benchmark::DoNotOptimize(m_ticks); }

private:
    uint64_t m_ticks = 0;
};

// 1 root + 99 branches of 100 leaves each + 1 extra leaf = 10000 components.
std::shared_ptr<framework::ComponentNode> makeTree()
{
    auto root = std::make_shared<framework::ComponentNode>();
    int count = 1;
    while (count < 10000) {
        auto branch = std::make_shared<framework::ComponentNode>();
        ++count;
        for (int i = 0; i < 100 && count < 10000; ++i, ++count) {
            branch->addChild(std::make_shared<Leaf>());
        }
        root->addChild(branch);
    }
    return root;
}

void BM_UpdateAndRenderWalk10000(benchmark::State& state)
{
    auto context = std::make_shared<framework::Context>();
    render::Renderer renderer(context, nullGl());
    const render::RenderParam param;
    auto tree = makeTree();
    for (auto _ : state) {
        tree->update(context);
        tree->render(renderer, param);
    }
    state.counters["components"] = 10000;
    state.counters["ns_per_component"] = benchmark::Counter(
        10000.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateAndRenderWalk10000)->Unit(benchmark::kMicrosecond);

class CountingContext : public framework::Context {
public:
    void onUpdate(std::shared_ptr<framework::Context>) override { ++updates; }
    std::atomic<int> updates { 0 };
};

class BenchApplication : public platform::wx::Application {
public:
    std::shared_ptr<framework::Context> createContext() override
    {
        return std::make_shared<CountingContext>();
    }
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times the buffer swap, which is the GL driver's work: under Xvfb the
// software rasterizer finishes and copies the whole frame on the calling
// thread there, work a GPU does itself.
class TimedCanvas : public platform::wx::Canvas {
public:
    using Canvas::Canvas;

    bool SwapBuffers() override
    {
        const double before = threadCpuSeconds();
        const bool swapped = Canvas::SwapBuffers();
        swapSeconds += threadCpuSeconds() - before;
        return swapped;
    }

    void render() override
    {
        const double before = threadCpuSeconds();
        Canvas::render();
        renderSeconds += threadCpuSeconds() - before;
    }

    double swapSeconds = 0;
    double renderSeconds = 0;
};

struct ThreadUsage {
    double cpuSeconds = 0; // user plus system
    long wakeUps = 0; // voluntary context switches: each sleep ends in one wake-up
};

ThreadUsage threadUsage()
{
    // The CPU on the same clock as the swap and render shares, so they add up.
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return { threadCpuSeconds(), usage.ru_nvcsw };
}

bool startToolkit()
{
    static bool started = [] {
        if (!std::getenv("DISPLAY")) {
            return false;
        }
        // Before the toolkit loads the GL: the rasterizer reads it once.
        setenv("LP_NUM_THREADS", "1", 0);
        wxApp::SetInstance(new BenchApplication);
        static int argc = 1;
        static char name[] = "zek_frame_bench";
        static char* argv[] = { name, nullptr };
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}

void runLoop(int milliseconds)
{
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(milliseconds);
    loop.Run();
}

void BM_WindowThreadCpuAt60(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    auto& app = static_cast<BenchApplication&>(*wxTheApp);
    auto& context = static_cast<CountingContext&>(*app.getContext());

    wxGLAttributes wanted;
    wanted.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().SampleBuffers(1).EndList();
    wxGLAttributes plain;
    plain.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(640, 360));
    auto* canvas = new TimedCanvas(
        frame, platform::wx::Canvas::supportedAttributes(wanted, plain), attributes, &app, wxSize(640, 360));
    frame->Show();
    canvas->start(60, true);
    runLoop(500); // warm up: window mapped, frame thread released

    const int measureMs = 2000;
    double cpu = 0;
    double wakeUps = 0;
    double frames = 0;
    double swapShare = 0;
    double renderShare = 0;
    for (auto _ : state) {
        const int before = context.updates.load();
        const ThreadUsage usageBefore = threadUsage();
        const double swapBefore = canvas->swapSeconds;
        const double renderBefore = canvas->renderSeconds;
        const auto wallBefore = std::chrono::steady_clock::now();
        runLoop(measureMs);
        const double wall
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const ThreadUsage usageAfter = threadUsage();
        cpu = (usageAfter.cpuSeconds - usageBefore.cpuSeconds) / wall;
        wakeUps = double(usageAfter.wakeUps - usageBefore.wakeUps) / wall;
        swapShare = (canvas->swapSeconds - swapBefore) / wall;
        renderShare = (canvas->renderSeconds - renderBefore) / wall;
        frames = (context.updates.load() - before) / wall;
        state.SetIterationTime(wall);
    }
    canvas->stop();
    frame->Destroy();
    runLoop(20);
    state.counters["window_thread_cpu_percent"] = cpu * 100.0;
    state.counters["window_thread_cpu_percent_baseline"] = 16.0; // the low end of 16 to 37
    state.counters["window_thread_cpu_percent_target"] = 5.0;
    state.counters["window_thread_cpu_percent_in_swap"] = swapShare * 100.0;
    state.counters["window_thread_cpu_percent_in_render"] = renderShare * 100.0;
    state.counters["window_thread_wakeups_per_second"] = wakeUps;
    state.counters["frames_per_second"] = frames;
}
BENCHMARK(BM_WindowThreadCpuAt60)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
