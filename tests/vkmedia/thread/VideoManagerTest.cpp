// The video manager with its decode thread running: clips fill while the
// test thread plays them as the movie manager does (clock updates under the
// decode mutex, frames taken without it), seek, restart, loop and go away
// while the thread works.

#include "TheoraFixture.h"
#include "ThreadNames.h"
#include "VectorDataSource.h"
#include "WaitFor.h"
#include "theora/TheoraVideoClip.h"
#include "theora/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace vk::theora;

namespace {

std::vector<std::uint8_t> numberedMovie(int frames, int fps = 30)
{
    auto o = vktest::numberedFrames(frames);
    o.fpsNumerator = fps;
    return vktest::encodeTheora(o);
}

int lumaNumber(const TheoraVideoFrame& f)
{
    return vktest::numberOfLuma(f.pixels()[0]);
}

// One caller frame: the clock step under the decode mutex, then the due frame.
int step(TheoraVideoManager& manager, TheoraVideoClip& clip, float dt)
{
    {
        std::lock_guard decode(manager.decodeMutex());
        clip.update(dt);
        clip.decodeAudio();
    }
    TheoraVideoFrame* f = clip.getNextFrame();
    if (!f)
        return -1;
    EXPECT_EQ(lumaNumber(*f), f->number) << "the pixels belong to the frame's number";
    return f->number;
}

} // namespace

TEST(VideoManager, DecodeThreadFillsAndTheCallerPlaysToTheEnd)
{
    TheoraVideoManager manager;
    EXPECT_TRUE(qvtest::waitFor([] { return vktest::countThreadsNamed("vkmedia_decode") == 1; }));
    TheoraVideoClip* clip = manager.createVideoClip(vktest::sourceOf(numberedMovie(30)), 7, 8, false);
    ASSERT_TRUE(clip->isLoaded());
    ASSERT_TRUE(qvtest::waitFor([&] { return clip->frameQueue().readyCount() == 8; }));

    std::vector<int> shown;
    for (int i = 0; i < 2000 && !clip->isDone(); ++i) {
        const int n = step(manager, *clip, 1.0f / 120.0f);
        if (n >= 0 && (shown.empty() || shown.back() != n))
            shown.push_back(n);
        // The caller lets the decoder catch up, so that no frame is late.
        ASSERT_TRUE(
            qvtest::waitFor([&] { return clip->frameQueue().readyCount() == 8 || clip->endOfData(); }));
    }
    EXPECT_TRUE(clip->isDone());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 29) << testing::PrintToString(shown) << " t " << clip->clock()->getTime()
                                << " duration " << clip->duration();
    // A frame is shown until it is 0.1 s late, so the last few come at once
    // when the clock reaches the duration; before that nothing is dropped.
    for (std::size_t i = 1; i + 1 < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1) << testing::PrintToString(shown);
    manager.destroyVideoClip(clip);
    EXPECT_EQ(manager.clipCount(), 0);
}

TEST(VideoManager, DefaultQueueAndUnloadedClips)
{
    TheoraVideoManager manager;
    TheoraVideoClip* good = manager.createVideoClip(vktest::sourceOf(numberedMovie(40)), 2, 0, false);
    TheoraVideoClip* bad = manager.createVideoClip(vktest::sourceOf({ 1, 2, 3 }), 2, 0, false);
    EXPECT_EQ(good->frameQueue().size(), TheoraVideoManager::kDefaultPrecachedFrames);
    EXPECT_FALSE(bad->isLoaded());
    EXPECT_EQ(manager.clipCount(), 2);
    // The unloaded clip scores lowest, so it is picked before the other
    // until it is done, after more than 3 s of updates.
    {
        std::lock_guard decode(manager.decodeMutex());
        bad->update(3.5f);
    }
    EXPECT_TRUE(bad->isDone());
    ASSERT_TRUE(qvtest::waitFor([&] { return good->frameQueue().readyCount() == 16; }));
    manager.destroyVideoClip(bad);
    EXPECT_EQ(manager.clipCount(), 1);
}

TEST(VideoManager, SeekAndRestartWhileTheThreadRuns)
{
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(vktest::sourceOf(numberedMovie(70)), 7, 6, false);
    ASSERT_TRUE(qvtest::waitFor([&] { return clip->frameQueue().readyCount() == 6; }));

    clip->setSeekTarget(1.71f); // the movie manager's seek: target and end-of-data
    clip->setEndOfData(false);
    ASSERT_TRUE(qvtest::waitFor([&] { return clip->seekTarget() == -1.0f; }));
    ASSERT_TRUE(qvtest::waitFor([&] {
        std::lock_guard decode(manager.decodeMutex());
        TheoraVideoFrame* f = clip->frameQueue().frontReady();
        return f && f->number >= 50;
    }));
    const int afterSeek = step(manager, *clip, 1.0f / 30.0f);
    EXPECT_TRUE(afterSeek == 50 || afterSeek == 51) << afterSeek;

    {
        std::lock_guard decode(manager.decodeMutex());
        clip->restart();
    }
    ASSERT_TRUE(qvtest::waitFor([&] { return clip->frameQueue().readyCount() > 0; }));
    EXPECT_EQ(step(manager, *clip, 1.0f / 30.0f), 0);
    manager.destroyVideoClip(clip);
}

TEST(VideoManager, AutoRestartKeepsPlaying)
{
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(vktest::sourceOf(numberedMovie(10, 20)), 7, 4, false);
    clip->setAutoRestart(true);
    int wraps = 0;
    int last = -1;
    for (int i = 0; i < 400 && wraps < 3; ++i) {
        qvtest::waitFor([&] { return clip->frameQueue().readyCount() > 0; }, std::chrono::milliseconds(200));
        const int n = step(manager, *clip, 1.0f / 60.0f);
        if (n >= 0) {
            if (n < last)
                ++wraps;
            last = n;
        }
        EXPECT_FALSE(clip->isDone());
    }
    EXPECT_GE(wraps, 3);
}

TEST(VideoManager, ClipsGoAwayWhileTheThreadDecodes)
{
    TheoraVideoManager manager;
    std::vector<TheoraVideoClip*> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back(manager.createVideoClip(vktest::sourceOf(numberedMovie(60)), 2, 4, false));
    for (TheoraVideoClip* clip : clips) {
        // Keep the thread busy: frames drop as the clock runs.
        std::lock_guard decode(manager.decodeMutex());
        clip->update(0.3f);
    }
    for (TheoraVideoClip* clip : clips) {
        qvtest::waitFor([&] { return clip->frameQueue().readyCount() > 0; });
        manager.destroyVideoClip(clip);
    }
    EXPECT_EQ(manager.clipCount(), 0);
    // The manager destroys what is still listed when it goes.
    manager.createVideoClip(vktest::sourceOf(numberedMovie(20)), 2, 4, false);
}
