// Text rendering through a TrueType face: one 40-character line in the default
// style (32 pixels), and the check and set-up of a face when a font is loaded.

#include "engine/render/Bitmap.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextStyle.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

const std::vector<uint8_t>& dejaVu()
{
    // The file is read once, on the first call, and later calls share the same bytes, so reading
    // stays out of the timed loop in renderLine. A missing file gives an empty vector, not an
    // error.
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void renderLine(benchmark::State& state)
{
    const auto face = zek::text::FontFace::create(dejaVu(), 0);
    if (!face) {
        state.SkipWithError("DejaVuSans.ttf missing");
        return;
    }
    const std::string line = "Riichi! Tsumo 3000-6000, dora 2 (40 ch).";
    // 40 characters plus the terminating null make 41. A text of another length fails to compile,
    // so figures per line stay comparable.
    static_assert(sizeof("Riichi! Tsumo 3000-6000, dora 2 (40 ch).") == 41);
    int64_t pixels = 0;
    for (auto _ : state) {
        const auto bitmap = face->render(zek::text::TextStyle {}, line);
        pixels += static_cast<int64_t>(bitmap->pixelCount());
        benchmark::DoNotOptimize(bitmap->pixels());
    }
    state.counters["pixels/line"] = benchmark::Counter(static_cast<double>(pixels) / state.iterations());
    // kIsRate divides the count by the measured time: 2000 iterations in 0.5 seconds report 4000
    // lines per second.
    state.counters["lines/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(renderLine)->Unit(benchmark::kMicrosecond);

void checkAndOpenFace(benchmark::State& state)
{
    for (auto _ : state) {
        // The face is a temporary, so each iteration pays for making it and for destroying it.
        benchmark::DoNotOptimize(zek::text::FontFace::create(dejaVu(), 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dejaVu().size()));
}
BENCHMARK(checkAndOpenFace)->Unit(benchmark::kMillisecond);

} // namespace
