// Movie decoding speed of a 1280x720 clip, in frames per second: libtheora's
// raw decode (packets in, Y'CbCr out), then the video clip's decode step with
// conversion into RGBx frame slots, on the decode thread alone and with the
// two conversion threads. All three decode the same clip in this program.
//
// The clip's steps report x_of_decode: the best raw decode pass's time over
// the best clip pass's, the two alternating in the same run. Target for the
// parallel one: at least 0.95 (the conversion of a frame runs while the next
// one is decoded); while the decode thread waited for each conversion, it
// measured 0.84-0.87 here (serial 0.78-0.91). On four cores (taskset -c 0-3)
// of a shared machine under a load of 12-55: with the overlap, 0.80-1.03
// (median 0.94) over thirteen runs; with the frame slots written when made
// (fresh calloc pages faulted in the first conversions) and a band still
// queued after the next decode converted by the decode thread, 0.92-1.03
// (median 0.95) over seven runs alternating with the former, serial
// 0.84-0.86. Per frame the decode thread copies the planes in 0.2 ms and
// waits 0.07 ms for the bands, of 19 ms.

#include "theora/FrameConversion.h"
#include "theora/ParallelDecode.h"
#include "theora/TheoraVideoClip.h"

#include "TheoraFixture.h"
#include "VectorDataSource.h"

#include <benchmark/benchmark.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace vk::theora;

constexpr int kFrames = 48;

// A moving texture, so that inter frames carry work.
const std::vector<std::uint8_t>& movie()
{
    static const std::vector<std::uint8_t> bytes = [] {
        vktest::TheoraFixtureOptions o;
        o.width = 1280;
        o.height = 720;
        o.frames = kFrames;
        o.keyframeInterval = 24;
        o.sample = [](int f, int p, int x, int y) -> std::uint8_t {
            if (p != 0)
                return static_cast<std::uint8_t>(96 + ((x + f * 2) / 8 + y / 8) % 64);
            return static_cast<std::uint8_t>(24 + ((x + f * 4) * 5 + (y + f) * 3 + ((x * y) >> 6)) % 200);
        };
        return vktest::encodeTheora(o);
    }();
    return bytes;
}

// The clip's Theora packets, demultiplexed once.
struct Packets {
    std::vector<std::vector<unsigned char>> data;
    std::vector<ogg_packet> packets;
};

Packets demux()
{
    Packets out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    const auto& bytes = movie();
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7e0); // the fixture's video serial number
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0) {
            out.data.emplace_back(packet.packet, packet.packet + packet.bytes);
            out.packets.push_back(packet);
        }
    }
    for (std::size_t i = 0; i < out.packets.size(); ++i)
        out.packets[i].packet = out.data[i].data();
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return out;
}

// The clip's Theora headers, read from its first packets.
struct Headers {
    explicit Headers(Packets& p)
    {
        th_info_init(&info);
        th_comment_init(&comment);
        while (first < p.packets.size() && th_decode_headerin(&info, &comment, &setup, &p.packets[first]) > 0)
            ++first;
    }
    ~Headers()
    {
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    std::size_t first = 0; // the first video packet
};

// Seconds of one raw decode pass over the clip's packets.
double rawDecodeSeconds(Packets& p, Headers& h)
{
    const auto started = std::chrono::steady_clock::now();
    th_dec_ctx* decoder = th_decode_alloc(&h.info, h.setup);
    for (std::size_t i = h.first; i < p.packets.size(); ++i) {
        ogg_int64_t granule;
        if (th_decode_packetin(decoder, &p.packets[i], &granule) == 0) {
            th_ycbcr_buffer image;
            th_decode_ycbcr_out(decoder, image);
            benchmark::DoNotOptimize(image[0].data);
        }
    }
    th_decode_free(decoder);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_LibtheoraRawDecode(benchmark::State& state)
{
    Packets p = demux();
    Headers h(p);
    std::int64_t frames = 0;
    for (auto _ : state) {
        th_dec_ctx* decoder = th_decode_alloc(&h.info, h.setup);
        for (std::size_t i = h.first; i < p.packets.size(); ++i) {
            ogg_int64_t granule;
            if (th_decode_packetin(decoder, &p.packets[i], &granule) == 0) {
                th_ycbcr_buffer image;
                th_decode_ycbcr_out(decoder, image);
                benchmark::DoNotOptimize(image[0].data);
                ++frames;
            }
        }
        th_decode_free(decoder);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Loads the clip, then decodes every frame into the queue, emptying it as it
// fills. Parallel conversion, once switched on, stays on for the library.
void decodeAndConvert(benchmark::State& state, bool parallel)
{
    std::shared_ptr<ParallelDecode> pool;
    if (parallel) {
        pool = ParallelDecode::shared();
        enableParallelConversion();
    }
    Packets p = demux();
    Headers h(p);
    std::int64_t frames = 0;
    double bestClip = 1e9;
    double bestRaw = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        auto clip = std::make_unique<TheoraVideoClip>(pool.get(), nullptr);
        clip->load(std::make_unique<vktest::VectorDataSource>(movie()), 2, 4, false);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            const int r = clip->decodeNextFrame();
            if (r == -1)
                break;
            if (r == 0) {
                while (clip->frameQueue().frontReady()) {
                    clip->frameQueue().pop();
                    ++frames;
                }
            }
        }
        frames += clip->frameQueue().readyCount();
        bestClip = std::min(
            bestClip, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        clip.reset();
        bestRaw = std::min(bestRaw, rawDecodeSeconds(p, h));
        state.ResumeTiming();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_of_decode"] = bestRaw / bestClip;
    if (parallel)
        state.counters["target"] = 0.95;
}

// The conversion alone: one decoded 1280x720 picture into an RGBx slot.
void BM_ConvertFrameSerial(benchmark::State& state)
{
    Packets p = demux();
    Headers h(p);
    th_dec_ctx* decoder = th_decode_alloc(&h.info, h.setup);
    ogg_int64_t granule;
    th_decode_packetin(decoder, &p.packets[h.first], &granule);
    th_ycbcr_buffer image;
    th_decode_ycbcr_out(decoder, image);
    std::vector<unsigned char> out(static_cast<std::size_t>(1280) * 720 * 4);
    for (auto _ : state) {
        convertFrame(2, image, out.data(), out.size(), 1280, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    th_decode_free(decoder);
}

void BM_ClipDecodeAndConvertSerial(benchmark::State& state)
{
    decodeAndConvert(state, false);
}

void BM_ClipDecodeAndConvertParallel(benchmark::State& state)
{
    decodeAndConvert(state, true);
}

} // namespace

// Registration order is run order: the serial path runs before the switch
// goes on for good.
BENCHMARK(BM_LibtheoraRawDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertFrameSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipDecodeAndConvertSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_ClipDecodeAndConvertParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
