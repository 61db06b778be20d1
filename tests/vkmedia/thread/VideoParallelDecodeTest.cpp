// The two conversion threads: bands converted at once give the bytes the
// calling thread gives alone, and the threads live as long as the pool.

#include "OggVorbisFixture.h"
#include "TestPicture.h"
#include "TheoraFixture.h"
#include "ThreadNames.h"
#include "VectorDataSource.h"
#include "WaitFor.h"
#include "theora/FrameConversion.h"
#include "theora/ParallelDecode.h"
#include "theora/TheoraVideoClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using namespace vk::theora;

TEST(VideoParallelDecode, BandsOnTwoThreadsMatchOneThread)
{
    auto pool = ParallelDecode::shared();
    EXPECT_TRUE(qvtest::waitFor([] { return vktest::countThreadsNamed("vkmedia_conv") == 2; }));
    enableParallelConversion();
    ASSERT_TRUE(parallelConversionEnabled());
    const int shifts[][2] = { { 1, 1 }, { 1, 0 }, { 0, 0 } };
    for (const auto& s : shifts) {
        for (int height : { 2, 16, 34, 48, 720 }) {
            for (int mode : { 1, 2, 3 }) {
                SCOPED_TRACE(testing::Message()
                    << "shift " << s[0] << s[1] << " height " << height << " mode " << mode);
                const int width = 64;
                vktest::TestPicture picture(width, height, s[0], s[1], [](int p, int x, int y) {
                    return static_cast<std::uint8_t>((p * 71 + x * 13 + y * 29 + x * y) % 256);
                });
                const std::size_t size = static_cast<std::size_t>(bytesPerPixel(mode)) * width * height;
                std::vector<unsigned char> serial(size, 0), parallel(size, 0);
                ASSERT_TRUE(convertFrame(mode, picture.image, serial.data(), size, width, nullptr));
                ASSERT_TRUE(convertFrame(mode, picture.image, parallel.data(), size, width, pool.get()));
                ASSERT_EQ(serial, parallel);
            }
        }
    }
}

TEST(VideoParallelDecode, ClipFramesMatchWithTheSwitchOn)
{
    vktest::TheoraFixtureOptions o;
    o.width = 160;
    o.height = 96;
    o.frames = 12;
    const auto bytes = vktest::encodeTheora(o);
    auto pool = ParallelDecode::shared();
    enableParallelConversion();
    TheoraVideoClip serial(nullptr, nullptr);
    TheoraVideoClip parallel(pool.get(), nullptr);
    ASSERT_TRUE(serial.load(vktest::sourceOf(bytes), 2, 12, false));
    ASSERT_TRUE(parallel.load(vktest::sourceOf(bytes), 2, 12, false));
    for (int i = 0; i < 12; ++i) {
        serial.decodeNextFrame();
        parallel.decodeNextFrame();
    }
    ASSERT_EQ(serial.frameQueue().readyCount(), 12);
    ASSERT_EQ(parallel.frameQueue().readyCount(), 12);
    for (int i = 0; i < 12; ++i) {
        TheoraVideoFrame* a = serial.frameQueue().frontReady();
        TheoraVideoFrame* b = parallel.frameQueue().frontReady();
        ASSERT_EQ(a->number, b->number);
        ASSERT_EQ(std::vector<unsigned char>(a->pixels(), a->pixels() + a->bufferSize()),
            std::vector<unsigned char>(b->pixels(), b->pixels() + b->bufferSize()))
            << "frame " << a->number;
        serial.frameQueue().pop();
        parallel.frameQueue().pop();
    }
}

namespace {

// The ready frames of a clip, front to back, popped: number and pixels.
std::vector<std::pair<int, std::vector<unsigned char>>> drain(TheoraVideoClip& clip)
{
    std::vector<std::pair<int, std::vector<unsigned char>>> frames;
    while (TheoraVideoFrame* f = clip.frameQueue().frontReady()) {
        frames.emplace_back(
            f->number, std::vector<unsigned char>(f->pixels(), f->pixels() + f->bufferSize()));
        clip.frameQueue().pop();
    }
    return frames;
}

} // namespace

// With the switch on, the decode thread decodes the next picture while the
// conversion threads write the current one; a seek, a restart or the end of
// the data in between must not let that picture through.
TEST(VideoParallelDecode, PictureDecodedAheadNeverOutlivesASeekOrARestart)
{
    auto pool = ParallelDecode::shared();
    enableParallelConversion();
    for (int perPage : { 1, 3 }) {
        SCOPED_TRACE(testing::Message() << perPage << " frames a page");
        auto o = vktest::numberedFrames(70);
        o.framesPerPage = perPage;
        const auto bytes = vktest::encodeTheora(o);
        TheoraVideoClip serial(nullptr, nullptr);
        TheoraVideoClip parallel(pool.get(), nullptr);
        ASSERT_TRUE(serial.load(vktest::sourceOf(bytes), 2, 8, false));
        ASSERT_TRUE(parallel.load(vktest::sourceOf(bytes), 2, 8, false));
        // Each step decodes at most the queue's eight slots; the steps after
        // the table run on to the end of the data.
        struct Step {
            const char* what;
            float seekTo; // below 0: none
            bool restart;
        };
        const Step steps[] = {
            { "from the start", -1.0f, false },
            { "after a seek to frame 51", 1.71f, false },
            { "after a restart", -1.0f, true },
            { "after a seek to frame 30", 1.0f, false },
        };
        const auto compare = [&] {
            const auto expected = drain(serial);
            const auto got = drain(parallel);
            EXPECT_EQ(parallel.endOfData(), serial.endOfData());
            EXPECT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
                EXPECT_EQ(got[i].first, expected[i].first);
                EXPECT_EQ(got[i].second, expected[i].second) << "frame " << got[i].first;
            }
            return expected.size();
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            for (TheoraVideoClip* clip : { &serial, &parallel }) {
                if (step.seekTo >= 0.0f) {
                    clip->setSeekTarget(step.seekTo);
                    clip->performSeek();
                }
                if (step.restart)
                    clip->restart();
                for (int i = 0; i < 5; ++i)
                    clip->decodeNextFrame();
            }
            EXPECT_GT(compare(), 0u);
        }
        for (int round = 0; round < 10 && !serial.endOfData(); ++round) {
            for (TheoraVideoClip* clip : { &serial, &parallel })
                for (int i = 0; i < 8; ++i)
                    clip->decodeNextFrame();
            compare();
        }
        EXPECT_TRUE(serial.endOfData());
        EXPECT_TRUE(parallel.isDone());
    }
}

TEST(VideoParallelDecode, ThreadsEndWithTheLastHolder)
{
    {
        auto first = ParallelDecode::shared();
        auto second = ParallelDecode::shared();
        EXPECT_EQ(first, second) << "one pool for the library";
        EXPECT_TRUE(qvtest::waitFor([] { return vktest::countThreadsNamed("vkmedia_conv") == 2; }));
        first.reset();
        EXPECT_EQ(vktest::countThreadsNamed("vkmedia_conv"), 2);
    }
    EXPECT_EQ(vktest::countThreadsNamed("vkmedia_conv"), 0);
}

// The decode thread finishing a conversion converts itself every band that no conversion thread has
// taken up: with no thread at all, or with one, the picture is still written, to the same bytes.
TEST(VideoParallelDecode, FinishConvertsTheBandsNoThreadTookUp)
{
    const int width = 64;
    const int height = 48;
    vktest::TestPicture picture(width, height, 1, 1, [](int p, int x, int y) {
        return static_cast<std::uint8_t>((p * 53 + x * 7 + y * 31 + x * y) % 256);
    });
    const std::size_t size = static_cast<std::size_t>(bytesPerPixel(2)) * width * height;
    std::vector<unsigned char> serial(size, 0);
    ASSERT_TRUE(convertFrame(2, picture.image, serial.data(), size, width, nullptr));
    enableParallelConversion();
    for (int threads : { 0, 1, 2 }) {
        SCOPED_TRACE(threads);
        // What the finishing thread uses lives on the heap: when finish never returns it is left
        // to that thread (a pool still converting cannot be destroyed).
        struct Run {
            explicit Run(int threads)
                : pool(threads)
            {
            }
            ParallelDecode pool;
            std::vector<unsigned char> out;
            std::uint64_t ticket = 0;
            std::atomic<bool> finished { false };
        };
        auto* run = new Run(threads);
        run->out.assign(size, 0);
        ASSERT_TRUE(startConversion(2, picture.image, run->out.data(), size, width, &run->pool, run->ticket));
        ASSERT_NE(run->ticket, 0u);
        std::thread decoder([run] {
            run->pool.finish(run->ticket);
            run->finished.store(true);
        });
        if (!qvtest::waitFor([run] { return run->finished.load(); }, std::chrono::seconds(10))) {
            decoder.detach();
            FAIL() << "finish waited for a band no thread was there to convert";
        }
        decoder.join();
        EXPECT_EQ(run->out, serial);
        delete run;
    }
}
