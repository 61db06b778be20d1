// A movie's way from opening to its end, over a clip whose answers the test sets.

#include "kren/movie/MovieObject.h"

#include "../support/FakeMovieClip.h"

#include <gtest/gtest.h>

#include <vkmedia/IMovieClip.h>

using kren::movie::MovieObject;

namespace {

using FakeClip = krentest::FakeMovieClip;

} // namespace

TEST(MovieObject, WithoutAClipItFinishesAtItsFirstUpdate)
{
    // Construction does not look for the end: even with no clip the state is still opening, and it
    // takes one update to reach finished. Stopping afterwards leaves it there.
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
    // The clip is started on the step into playing, not on each update, so its play count stays at
    // 1.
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
    // The second update shows that ready is a state the movie rests in, not one it passes through.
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
    // Finished is final: the clip turns ready only after the stop, and auto play must not start it
    // then.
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
    // Stopping takes two steps: stop() asks the clip to stop, then update() polls it until it
    // reports paused. Until that answer comes the movie stays in stopping, however often it is
    // updated.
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
        // The clip is done without ever being ready, so a single update must go from opening
        // straight to finished.
        clip.done = true;
        MovieObject movie(&clip, autoPlay);
        movie.update();
        EXPECT_EQ(movie.state(), MovieObject::finished) << autoPlay;
    }
}
