// The movie player over the real movie library and its decode threads: a small Theora clip made at
// test time is opened below the data root, played to its end and closed, and the library's manager
// comes and goes with the player. The player's tick runs on a clock the test moves; the library's
// threads run on the wall clock, so every wait is a condition with a deadline.

#include "kren/movie/MoviePlayer.h"

#include "../../zek/support/NullGl.h"
#include "../support/TestContext.h"
#include "TempDir.h"
#include "TheoraFixture.h"
#include "WaitFor.h"
#include "engine/file/FileManager.h"
#include "engine/render/GlApi.h"
#include "engine/render/Renderer.h"
#include "kren/movie/MovieObject.h"

#include <gtest/gtest.h>

#include <set>
#include <vkmedia/IMovieClip.h>
#include <vkmedia/MovieManager.h>
#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundOutputDevice.h>

namespace {

// Movies decode slowly under ThreadSanitizer on a loaded machine.
constexpr std::chrono::seconds kWait { 60 };

using kren::movie::MovieObject;
using kren::movie::MoviePlayer;
using vk::movie::MovieManager;
using vk::sound::SoundManager;
using vk::sound::SoundOutputDevice;

constexpr std::int64_t millisecond = 1'000'000;

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The movie library plays its sound through the sound library, which comes first.
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        SoundManager::createInstance(nullptr, -1);
        ASSERT_TRUE(
            qvtest::waitFor([] { return SoundManager::getInstance()->doInitialize(44100) != 0; }, kWait));

        // A short clip, and a long one that still plays while the test looks at it.
        for (const auto& [name, frames] :
            { std::pair { "resource/movie/clip.ogv", 45 }, { "resource/movie/long.ogv", 300 } }) {
            vktest::TheoraFixtureOptions options;
            options.frames = frames;
            // The long clip runs at 10 frames a second, so that even a slow (sanitized) decoder gets
            // ahead of the clock far enough for the clip to report ready.
            options.fpsNumerator = frames > 100 ? 10 : 30;
            const auto movie = vktest::encodeTheora(options);
            ASSERT_FALSE(movie.empty());
            dir.write(name, std::string(movie.begin(), movie.end()));
        }

        context = std::make_shared<krentest::TestContext>(clock);
        context->getFileManager().setRootDirectory(dir.str() + "/");
        renderer = std::make_unique<zek::render::Renderer>(context, zektest::nullGl());
        player = std::make_unique<MoviePlayer>(context, clock.function());
    }

    void TearDown() override
    {
        player.reset();
        EXPECT_FALSE(MoviePlayer::managerCreatedHere());
        EXPECT_FALSE(MoviePlayer::callbacksSet());
        EXPECT_EQ(MovieManager::getInstance(), nullptr);
        renderer.reset();
        context.reset();
        if (auto* sound = SoundManager::getInstance()) {
            EXPECT_TRUE(qvtest::waitFor([&] { return sound->doTerminate() != 0; }, kWait));
            SoundManager::releaseInstance();
        }
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }

    // A player on the system's steady clock: its ticks advance the movies in real time, as the
    // library's decode threads do, instead of running ahead of them.
    void useRealTime() { player = std::make_unique<MoviePlayer>(context); }

    // One frame of the game: the update step, then the render step's tick.
    void frame()
    {
        player->update();
        player->tick(*renderer);
    }

    krentest::ManualClock clock;
    qvtest::TempDir dir;
    std::shared_ptr<krentest::TestContext> context;
    std::unique_ptr<zek::render::Renderer> renderer;
    std::unique_ptr<MoviePlayer> player;
};

} // namespace

TEST_F(MoviePlayerTest, AClipPlaysFromOpeningToItsEndAndTheManagerGoesWithTheMovies)
{
    useRealTime();
    EXPECT_EQ(player->state(), MoviePlayer::idle);
    player->start();
    EXPECT_EQ(player->state(), MoviePlayer::starting);
    player->update();
    ASSERT_EQ(player->state(), MoviePlayer::running);
    ASSERT_NE(MovieManager::getInstance(), nullptr);
    EXPECT_TRUE(MoviePlayer::managerCreatedHere());
    EXPECT_TRUE(MoviePlayer::callbacksSet());

    const auto movie = player->createMovie("resource/movie/clip.ogv", true);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->clip(), nullptr);
    EXPECT_EQ(movie->state(), MovieObject::opening);
    ASSERT_EQ(player->movies().size(), 1u);

    std::set<int> seen;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            frame();
            seen.insert(movie->state());
            return player->movies().empty();
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(seen.count(MovieObject::playing)) << "the movie played before it finished";
    EXPECT_EQ(movie->state(), MovieObject::finished);
    EXPECT_EQ(movie->clip(), nullptr) << "closed by the tick that dropped it";
    EXPECT_EQ(player->state(), MoviePlayer::running) << "the player keeps running without movies";

    player->stopAll();
    EXPECT_EQ(player->state(), MoviePlayer::stopping);
    player->update();
    EXPECT_EQ(player->state(), MoviePlayer::idle);
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
    EXPECT_FALSE(MoviePlayer::managerCreatedHere());
    EXPECT_FALSE(MoviePlayer::callbacksSet());

    // Started again, the player makes a new manager.
    player->start();
    player->update();
    EXPECT_NE(MovieManager::getInstance(), nullptr);
    player->shutdown();
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
}

TEST_F(MoviePlayerTest, StopAllWaitsForThePlayingMovieAndFinishesOneThatDoesNotPlay)
{
    useRealTime();
    player->start();
    player->update();
    const auto playing = player->createMovie("resource/movie/long.ogv", true);
    const auto waiting = player->createMovie("resource/movie/long.ogv", false);
    ASSERT_TRUE(playing && waiting);
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            frame();
            return playing->state() == MovieObject::playing && waiting->state() == MovieObject::ready;
        },
        kWait));

    player->stopAll();
    EXPECT_EQ(player->state(), MoviePlayer::stopping);
    EXPECT_EQ(playing->state(), MovieObject::stopping);
    EXPECT_EQ(waiting->state(), MovieObject::finished) << "nothing to wait for";
    // Stopping twice changes nothing.
    player->stopAll();
    EXPECT_EQ(playing->state(), MovieObject::stopping);

    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            frame();
            return player->state() == MoviePlayer::idle;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(playing->state(), MovieObject::finished);
    EXPECT_EQ(playing->clip(), nullptr);
    EXPECT_EQ(waiting->clip(), nullptr);
    EXPECT_TRUE(player->movies().empty());
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
}

// The frame thread may update more often than the window thread ticks (a window that is not
// painted for a while, a slow paint). What the movies ask their clips between two manager steps
// must not crowd the manager's own commands out of its ring, or the clip never gets ready.
TEST_F(MoviePlayerTest, AMovieStillPlaysToItsEndWhenUpdatesOutpaceTicks)
{
    player->start();
    player->update();
    const auto movie = player->createMovie("resource/movie/clip.ogv", true);
    ASSERT_NE(movie, nullptr);
    // More updates between two ticks than the manager's ring holds commands.
    constexpr int updatesPerTick = 40;
    std::set<int> seen;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            for (int i = 0; i < updatesPerTick; ++i) {
                player->update();
            }
            clock.advanceNanoseconds(20 * millisecond);
            player->tick(*renderer);
            seen.insert(movie->state());
            return player->movies().empty();
        },
        kWait))
        << "last state " << movie->state();
    EXPECT_TRUE(seen.count(MovieObject::playing)) << "the movie played before it finished";
    EXPECT_EQ(movie->state(), MovieObject::finished);
    player->shutdown();
}

TEST_F(MoviePlayerTest, TicksCloserThanSixteenMillisecondsDoNothing)
{
    player->start();
    player->update();
    clock.advanceNanoseconds(20 * millisecond);
    player->tick(*renderer); // the first tick runs
    const auto movie = player->createMovie("resource/movie/clip.ogv", false);
    ASSERT_NE(movie, nullptr);
    player->stopAll();
    ASSERT_EQ(movie->state(), MovieObject::finished);

    clock.advanceNanoseconds(10 * millisecond);
    player->tick(*renderer);
    EXPECT_EQ(player->movies().size(), 1u) << "10 ms after the last tick";
    clock.advanceNanoseconds(10 * millisecond);
    player->tick(*renderer);
    EXPECT_TRUE(player->movies().empty()) << "20 ms after the last tick that ran";
    EXPECT_EQ(movie->clip(), nullptr);
    player->update();
    EXPECT_EQ(player->state(), MoviePlayer::idle);
}

TEST_F(MoviePlayerTest, CreateMovieBeforeTheManagerExistsGivesNothing)
{
    EXPECT_EQ(player->createMovie("resource/movie/clip.ogv", true), nullptr) << "idle";
    player->start();
    EXPECT_EQ(player->createMovie("resource/movie/clip.ogv", true), nullptr) << "started, no update yet";
    EXPECT_TRUE(player->movies().empty());
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
    // Stopping while not running does nothing.
    player->stopAll();
    EXPECT_EQ(player->state(), MoviePlayer::starting);
    player->update();
    EXPECT_EQ(player->state(), MoviePlayer::running);
    player->shutdown();
}

TEST_F(MoviePlayerTest, AMissingFileEndsAsAFinishedMovie)
{
    useRealTime();
    player->start();
    player->update();
    const auto movie = player->createMovie("resource/movie/none.ogv", true);
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            frame();
            return player->movies().empty();
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(movie->state(), MovieObject::finished);
    player->shutdown();
}

TEST_F(MoviePlayerTest, ShutdownLeavesAManagerAnotherComponentMade)
{
    useRealTime();
    MovieManager::createInstance();
    auto* manager = MovieManager::getInstance();
    ASSERT_NE(manager, nullptr);
    player->start();
    player->update();
    EXPECT_FALSE(MoviePlayer::managerCreatedHere());
    EXPECT_TRUE(MoviePlayer::callbacksSet());
    const auto movie = player->createMovie("resource/movie/clip.ogv", true);
    ASSERT_NE(movie, nullptr);
    frame();

    player->shutdown();
    EXPECT_EQ(MovieManager::getInstance(), manager) << "not this player's to release";
    EXPECT_FALSE(MoviePlayer::callbacksSet());
    EXPECT_TRUE(player->movies().empty());
    EXPECT_EQ(movie->clip(), nullptr) << "its clip was closed";
    MovieManager::releaseInstance();
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
}
