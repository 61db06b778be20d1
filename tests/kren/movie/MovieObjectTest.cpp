// A movie's way from opening to its end, over a clip whose answers the test sets.

#include "kren/movie/MovieObject.h"

#include <gtest/gtest.h>

#include <vkmedia/IMovieClip.h>

using kren::movie::MovieObject;

namespace {

// Answers ready, paused and done as set, and counts play and stop; every other call does nothing.
class FakeClip : public vk::movie::IMovieClip {
public:
    bool ready = false;
    bool paused = false;
    bool done = false;
    int plays = 0;
    int stops = 0;

    bool isReady() override { return ready; }
    bool isPaused() override { return paused; }
    bool isDone() override { return done; }
    void play() override { ++plays; }
    void stop() override { ++stops; }

    bool isClosed() override { return false; }
    bool hasFirstFrame() override { return false; }
    void markClosed() override { }
    void update(float) override { }
    unsigned getTexture() override { return 0; }
    void setFrameCallback(vk::movie::MovieFrameCallback*) override { }
    float getVideoHeight() override { return 0; }
    float getVideoWidth() override { return 0; }
    float getUvLeft() override { return 0; }
    float getUvTop() override { return 0; }
    float getUvRight() override { return 0; }
    float getUvBottom() override { return 0; }
    int getTextureHeight() override { return 0; }
    int getTextureWidth() override { return 0; }
    float getAudioGain() override { return 0; }
    void setAudioGain(float) override { }
    float getPlaybackSpeed() override { return 1; }
    void setPlaybackSpeed(float) override { }
    int getFrameQueueSize() override { return 0; }
    void setFrameQueueSize(int) override { }
    float getProgressRate() override { return 0; }
    int getReadyFrames() override { return 0; }
    int getFps() override { return 0; }
    void setAutoRestart(bool) override { }
    void switchPause() override { }
    void switchStop() override { }
    void pause() override { }
    void restart() override { }
    void releaseAudioVoice() override { }
    bool acquireAudioVoice() override { return false; }
    bool getAutoRestart() override { return false; }
    void enableBlurFilter() override { }
    void seek(float) override { }
    int getLoadError() override { return 0; }
    void setRgbaOutput() override { }
    void setAlternateOutput() override { }
    void setUnusedOption(bool) override { }
    int getReserved() override { return 0; }
};

} // namespace

TEST(MovieObject, WithoutAClipItFinishesAtItsFirstUpdate)
{
    MovieObject movie(nullptr, true);
    EXPECT_EQ(movie.state(), MovieObject::opening);
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::finished);
    movie.stop();
    EXPECT_EQ(movie.state(), MovieObject::finished);
}

TEST(MovieObject, AutoPlayStartsTheClipOnceItIsReady)
{
    FakeClip clip;
    MovieObject movie(&clip, true);
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::opening) << "not ready yet";
    clip.ready = true;
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::playing);
    movie.update();
    EXPECT_EQ(clip.plays, 1);
    clip.done = true;
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::finished);
}

TEST(MovieObject, WithoutAutoPlayItWaitsReadyAndStoppingFinishesIt)
{
    FakeClip clip;
    clip.ready = true;
    MovieObject movie(&clip, false);
    movie.update();
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::ready);
    EXPECT_EQ(clip.plays, 0);
    // Nothing plays, so nothing is waited for.
    movie.stop();
    EXPECT_EQ(movie.state(), MovieObject::finished);
    EXPECT_EQ(clip.stops, 0);
    // A movie still opening also finishes when stopped.
    FakeClip opening;
    MovieObject early(&opening, true);
    early.stop();
    EXPECT_EQ(early.state(), MovieObject::finished);
    opening.ready = true;
    early.update();
    EXPECT_EQ(early.state(), MovieObject::finished);
    EXPECT_EQ(opening.plays, 0);
}

TEST(MovieObject, APlayingMovieStopsWhenItsClipHasPaused)
{
    FakeClip clip;
    clip.ready = true;
    MovieObject movie(&clip, true);
    movie.update();
    ASSERT_EQ(movie.state(), MovieObject::playing);
    movie.stop();
    EXPECT_EQ(movie.state(), MovieObject::stopping);
    EXPECT_EQ(clip.stops, 1);
    movie.stop();
    EXPECT_EQ(clip.stops, 1) << "only a playing movie is stopped";
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::stopping);
    clip.paused = true;
    movie.update();
    EXPECT_EQ(movie.state(), MovieObject::finished);
}

TEST(MovieObject, ADoneClipFinishesTheMovieInAnyState)
{
    for (const bool autoPlay : { false, true }) {
        FakeClip clip;
        clip.done = true;
        MovieObject movie(&clip, autoPlay);
        movie.update();
        EXPECT_EQ(movie.state(), MovieObject::finished) << autoPlay;
    }
}
