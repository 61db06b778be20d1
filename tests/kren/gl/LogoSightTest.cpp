// The logo scene in the game context with the content pack the build compiled and the real movie
// player over the movie library: the level's movie mesh shows the logo clip, a tap on the skip area
// stops it, and the context changes to the title scene once the clip has finished and the movie
// player is idle again. A movie layer that never starts, and a clip that never gets ready or cannot
// be opened, still lead to the title.
//
// The context's clock is injected. Where the clip must really play, it follows the steady clock, so
// that the player's ticks advance the clip no faster than the library's decode threads; the waits for
// that are conditions with deadlines. The bounds are driven by moving the clock by hand.

#include "../../zek/gl/RenderGlContext.h"
#include "../support/TestContext.h"
#include "GlRequirement.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "engine/file/FileManager.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/cluster/MovieMeshObject.h"
#include "kren/event/Event.h"
#include "kren/movie/MovieObject.h"
#include "kren/movie/MoviePlayer.h"
#include "kren/title/LogoSight.h"
#include "kren/ui/UiLevel.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <glm/vec2.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>
#include <vkmedia/MovieManager.h>
#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundOutputDevice.h>

namespace {

using kren::movie::MovieObject;
using kren::movie::MoviePlayer;
using kren::title::LogoSight;
using SightKind = kren::framework::Context::SightKind;

constexpr std::chrono::seconds kWait { 60 };
constexpr std::int64_t millisecond = 1'000'000;
// The title scene's kind.
constexpr std::uint32_t titleKind = 0x362556b4;
constexpr std::uint32_t homeKind = 1441314784;

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Stands in for the title scene: the test checks the change of scene, not the title itself.
class TitleStandIn : public kren::sight::Sight {
public:
    TitleStandIn(std::weak_ptr<kren::framework::Context> context, std::function<void()> created,
        uint32_t kind = titleKind)
        : Sight(std::move(context))
        , m_created(std::move(created))
        , m_kind(kind)
    {
    }
    uint32_t getKind() const override { return m_kind; }
    void onCreate() override
    {
        Sight::onCreate();
        if (m_created) {
            m_created();
        }
    }

private:
    std::function<void()> m_created;
    uint32_t m_kind;
};

// The test context with the real logo scene and movie player (or none).
class LogoContext : public krentest::TestContext {
public:
    using TestContext::TestContext;
    std::unique_ptr<MoviePlayer> createMoviePlayer() override
    {
        return withMoviePlayer ? Context::createMoviePlayer() : nullptr;
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        sightsAsked.push_back({ kind, gameMode });
        const auto context = std::static_pointer_cast<Context>(self());
        if (kind == SightKind::logo) {
            return std::make_shared<LogoSight>(context);
        }
        if (kind == SightKind::title) {
            return std::make_shared<TitleStandIn>(context, titleCreated);
        }
        if (kind == SightKind::home) {
            return std::make_shared<TitleStandIn>(context, nullptr, homeKind);
        }
        return {};
    }
    bool withMoviePlayer = true;
    // Called when the scene change reaches the title's create step.
    std::function<void()> titleCreated;
};

class LogoSightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        // The movie library plays its sound through the sound library, which comes first.
        vk::sound::SoundOutputDevice::select(vk::sound::SoundOutputDevice::kMemory);
        vk::sound::SoundManager::createInstance(nullptr, -1);
        ASSERT_TRUE(qvtest::waitFor(
            [] { return vk::sound::SoundManager::getInstance()->doInitialize(44100) != 0; }, kWait));
        clock.now->store(steadyNow());
    }

    void TearDown() override
    {
        if (context) {
            context->finalize();
            if (context->hasResourceManager() && context->hasRenderer()) {
                // Cached GPU resources go while the GL context is current.
                context->getResourceManager().collectGarbage();
            }
        }
        logo.reset();
        context.reset();
        EXPECT_EQ(vk::movie::MovieManager::getInstance(), nullptr);
        if (auto* sound = vk::sound::SoundManager::getInstance()) {
            EXPECT_TRUE(qvtest::waitFor([&] { return sound->doTerminate() != 0; }, kWait));
            vk::sound::SoundManager::releaseInstance();
        }
        vk::sound::SoundOutputDevice::select(vk::sound::SoundOutputDevice::kAutomatic);
    }

    // Makes the context over `root` and runs its first tick, which jumps to the logo.
    void start(const std::string& root, bool withMoviePlayer = true)
    {
        context = std::make_shared<LogoContext>(clock);
        context->withMoviePlayer = withMoviePlayer;
        context->getFileManager().setRootDirectory(root + "/");
        // Every fade is 60 frames long, whatever the machine's speed.
        context->setFixedFrameRate(60.0);
        context->initialize();
        frame(0);
        logo = std::dynamic_pointer_cast<LogoSight>(context->getCurrentSight());
        ASSERT_NE(logo, nullptr);
        ASSERT_EQ(context->sightsAsked.size(), 1u);
    }
    void startWithPack(bool withMoviePlayer = true) { start(std::string(QV_BINARY_DIR), withMoviePlayer); }

    static constexpr std::int64_t followSteadyClock = -1;
    // One frame: the clock moves (by hand, or up to the steady clock), the update step, then the
    // render step unless `render` is false (the movie player's tick runs only there).
    void frame(std::int64_t advance = followSteadyClock, bool render = true)
    {
        if (advance == followSteadyClock) {
            clock.now->store(std::max(clock.now->load() + 1, steadyNow()));
        } else {
            clock.advanceNanoseconds(advance);
        }
        context->updateFrame();
        if (render) {
            context->renderFrame({ 0, 0, 1280, 720 });
        }
    }
    bool framesUntil(
        const std::function<bool()>& done, std::int64_t advance = followSteadyClock, bool render = true)
    {
        return qvtest::waitFor(
            [&] {
                frame(advance, render);
                return done();
            },
            kWait);
    }

    MoviePlayer::State playerState() const { return context->getMovieLayer()->state(); }
    std::shared_ptr<zek::sight::Sight> current() const { return context->getCurrentSight(); }
    bool titleShown() const
    {
        const auto sight = std::dynamic_pointer_cast<TitleStandIn>(current());
        return sight && sight->isShown() && !sight->isEntering() && !context->isChangingSight();
    }
    // A click as the UI manager posts it for a released press on `node`.
    void postClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
    {
        auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
        click->node = node;
        context->postEvent(std::move(click));
    }
    // A left press and release at a point of the frame, as the canvas hands them to the tree.
    void tap(float x, float y)
    {
        for (const int type : { zek::event::InputEvent::Down, zek::event::InputEvent::Up }) {
            auto input = std::make_shared<zek::event::InputEvent>();
            input->type = type;
            input->buttons = zek::event::InputEvent::Left;
            input->x = x;
            input->y = y;
            input->width = 1280;
            input->height = 720;
            context->dispatchEvent(input);
        }
    }
    std::shared_ptr<zek::cluster::ClusterObject> skipArea() const
    {
        return logo->level() ? logo->level()->findObject(LogoSight::skipAreaId) : nullptr;
    }
    // The share of lit pixels of the design frame in the context's offscreen target.
    double litShare()
    {
        const auto& target = context->offscreenTarget();
        if (!target || target->framebuffer() == 0) {
            return 0.0;
        }
        const glm::ivec2 size = target->size();
        // The 1280 x 720 design frame sits in the middle of the target.
        const int rows = std::min(size.y, 720);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.x) * rows * 3);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, (size.y - rows) / 2, size.x, rows, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        std::size_t lit = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 60 ? 1 : 0;
        }
        return static_cast<double>(lit) / static_cast<double>(rgb.size() / 3);
    }

    qvtest::RenderGlContext m_gl;
    krentest::ManualClock clock;
    std::shared_ptr<LogoContext> context;
    std::shared_ptr<LogoSight> logo;
};

} // namespace

TEST_F(LogoSightTest, ShowsTheMovieOnTheLevelThenTheTitleReplacesItOnceThePlayerIsIdle)
{
    startWithPack();
    std::optional<bool> logoLoadedAtTitle;
    std::optional<MoviePlayer::State> playerAtTitle;
    context->titleCreated = [&] {
        logoLoadedAtTitle = logo->isLoaded();
        playerAtTitle = playerState();
    };
    EXPECT_EQ(logo->getKind(), 0x40b02123u);
    EXPECT_EQ(playerState(), MoviePlayer::starting) << "the logo asks the movie layer to start";
    ASSERT_TRUE(framesUntil([&] { return logo->isLoaded(); }));

    // The level's movie object holds the movie mesh, which shows the logo's movie.
    const auto level = logo->level();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isOpenBitSet());
    const auto movieObject = level->findObject(LogoSight::movieObjectId);
    ASSERT_NE(movieObject, nullptr);
    ASSERT_NE(skipArea(), nullptr);
    ASSERT_NE(logo->movieMesh(), nullptr);
    EXPECT_EQ(logo->movieMesh(), movieObject->findUserMeshObject(LogoSight::movieMeshId));
    const auto movie = logo->movie();
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->clip(), nullptr);
    EXPECT_TRUE(movie->autoPlay());
    EXPECT_EQ(logo->movieMesh()->clip, movie);

    // It plays, and the frame shows its pictures.
    double lit = 0.0;
    std::set<int> states;
    ASSERT_TRUE(framesUntil([&] {
        states.insert(movie->state());
        if (movie->state() == MovieObject::playing
            && (logo->movieMesh()->movieFlags() & kren::cluster::MovieMeshObject::hasFrameFlag) != 0) {
            lit = std::max(lit, litShare());
        }
        return movie->state() == MovieObject::finished || logo->hasLeftForTitle();
    })) << "last state "
        << movie->state();
    EXPECT_TRUE(states.count(MovieObject::playing));
    EXPECT_NE(logo->movieMesh()->movieFlags() & kren::cluster::MovieMeshObject::hasFrameFlag, 0u)
        << "the mesh drew the clip's frames";
    EXPECT_GT(lit, 0.01) << "the movie's text was drawn";
    ASSERT_TRUE(logo->hasLeftForTitle());
    EXPECT_EQ(logo->movie(), nullptr) << "dropped at its end";

    ASSERT_TRUE(framesUntil([&] { return titleShown(); }));
    EXPECT_EQ(playerState(), MoviePlayer::idle);
    EXPECT_EQ(vk::movie::MovieManager::getInstance(), nullptr);
    EXPECT_FALSE(logo->isCreated()) << "unloaded and disposed";
    // Never two loaded scenes: the title starts once the logo has unloaded, with the player idle.
    EXPECT_EQ(logoLoadedAtTitle, std::optional(false));
    EXPECT_EQ(playerAtTitle, std::optional(MoviePlayer::idle));
    EXPECT_EQ(current()->isLoaded(), true);
    EXPECT_EQ(std::static_pointer_cast<kren::sight::Sight>(current())->getKind(), titleKind);
    const std::vector<std::pair<SightKind, int32_t>> asked { { SightKind::logo, 0 },
        { SightKind::title, 0 } };
    EXPECT_EQ(context->sightsAsked, asked);
    EXPECT_EQ(context->client->logouts, (std::vector<bool> { false, false }));
}

TEST_F(LogoSightTest, OnlyATapOnTheSkipAreaWhileTheClipPlaysStopsItAndTwoTapsStopItOnce)
{
    startWithPack();
    // Shown while the clock stands still, so the player has not ticked: the clip is still opening,
    // and a tap does nothing.
    ASSERT_TRUE(framesUntil([&] { return logo->isShown() && !logo->isEntering(); }, 0));
    const auto movie = logo->movie();
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->state(), MovieObject::opening);
    postClick(skipArea());
    frame(0);
    EXPECT_EQ(movie->state(), MovieObject::opening) << "a tap while the clip opens does nothing";
    EXPECT_FALSE(logo->hasLeftForTitle());

    ASSERT_TRUE(framesUntil([&] { return movie->state() == MovieObject::playing; }));
    // Taps elsewhere: on the movie's own object, and on nothing.
    postClick(logo->level()->findObject(LogoSight::movieObjectId));
    postClick(nullptr);
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(movie->state(), MovieObject::playing) << "a tap outside the skip area does not skip";
    EXPECT_FALSE(logo->hasLeftForTitle());

    // A press and release with the mouse outside the frame hits nothing.
    tap(1500.0f, 1000.0f);
    frame();
    EXPECT_EQ(movie->state(), MovieObject::playing) << "a tap outside the frame does not skip";

    // Two taps with the mouse in the middle of the frame, through the UI manager's hit test: the first
    // stops the clip, the second finds it stopping.
    tap(640.0f, 360.0f);
    EXPECT_EQ(movie->state(), MovieObject::stopping);
    tap(640.0f, 360.0f);
    frame();
    EXPECT_EQ(movie->state(), MovieObject::stopping);
    ASSERT_TRUE(framesUntil([&] { return titleShown(); }));
    EXPECT_EQ(movie->state(), MovieObject::finished);
    EXPECT_EQ(context->sightsAsked.size(), 2u) << "one jump to the title";
    EXPECT_EQ(playerState(), MoviePlayer::idle);
    EXPECT_FALSE(logo->isCreated());
}

TEST_F(LogoSightTest, AClipThatCannotBeOpenedGoesStraightToTheTitle)
{
    // The pack without its movie folder.
    qvtest::TempDir root;
    std::filesystem::create_directories(root.path() / "resource");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/resource")) {
        if (entry.path().filename() != "movie") {
            std::filesystem::create_directory_symlink(
                entry.path(), root.path() / "resource" / entry.path().filename());
        }
    }
    start(root.str());
    ASSERT_TRUE(framesUntil([&] { return logo->isLoaded(); }));
    const auto movie = logo->movie();
    ASSERT_NE(movie, nullptr) << "the player was running, so it gave a movie";
    const std::int64_t loadedAt = clock.now->load();
    ASSERT_TRUE(framesUntil([&] { return logo->hasLeftForTitle(); }));
    EXPECT_EQ(movie->state(), MovieObject::finished);
    EXPECT_LT(clock.now->load() - loadedAt, LogoSight::startBoundNanoseconds) << "not by the bound";
    ASSERT_TRUE(framesUntil([&] { return titleShown(); }));
    EXPECT_EQ(playerState(), MoviePlayer::idle);
}

TEST_F(LogoSightTest, WithoutAMoviePlayerTheLogoLoadsAtTheBoundAndGoesOnToTheTitle)
{
    startWithPack(false);
    // The level loads on the loader thread; the context's clock stands still meanwhile.
    ASSERT_TRUE(framesUntil([&] { return logo->isCreated() && context->getResourceManager().isIdle(); }, 0));
    frame(0);
    EXPECT_FALSE(logo->isLoaded()) << "waits for the movie player";
    frame(LogoSight::startBoundNanoseconds - 100 * millisecond);
    EXPECT_FALSE(logo->isLoaded()) << "still within the bound";
    frame(100 * millisecond);
    EXPECT_TRUE(logo->isLoaded()) << "the bound has passed";
    EXPECT_EQ(logo->movie(), nullptr);
    frame(0);
    EXPECT_TRUE(logo->hasLeftForTitle()) << "no movie to wait for";
    ASSERT_TRUE(framesUntil([&] { return titleShown(); }, 17 * millisecond));
    EXPECT_FALSE(logo->isCreated());
}

TEST_F(LogoSightTest, AClipThatNeverGetsReadyEndsAtTheBoundAndTheLogoUnloadsOnlyOnceThePlayerIsIdle)
{
    startWithPack();
    // While the clock stands still the player never ticks, so the clip stays opening.
    ASSERT_TRUE(framesUntil([&] { return logo->isLoaded(); }, 0));
    const auto movie = logo->movie();
    ASSERT_NE(movie, nullptr);
    frame(LogoSight::startBoundNanoseconds - 100 * millisecond, false);
    EXPECT_EQ(movie->state(), MovieObject::opening);
    EXPECT_FALSE(logo->hasLeftForTitle()) << "within the bound";
    frame(100 * millisecond, false);
    EXPECT_EQ(movie->state(), MovieObject::finished);
    EXPECT_TRUE(logo->hasLeftForTitle());
    EXPECT_EQ(playerState(), MoviePlayer::stopping);

    // Until a render step's tick closes the clip the player keeps stopping: the logo stays loaded
    // and the title waits, well past the fade-out.
    for (int i = 0; i < 150; ++i) {
        frame(17 * millisecond, false);
    }
    EXPECT_EQ(playerState(), MoviePlayer::stopping);
    EXPECT_TRUE(logo->isLoaded());
    EXPECT_FALSE(logo->canUnload());
    EXPECT_FALSE(logo->isShown()) << "faded out";
    const auto title = std::dynamic_pointer_cast<TitleStandIn>(current());
    ASSERT_NE(title, nullptr) << "the title is the scene being changed to";
    EXPECT_FALSE(title->isCreated());

    ASSERT_TRUE(framesUntil([&] { return titleShown(); }, 17 * millisecond));
    EXPECT_EQ(playerState(), MoviePlayer::idle);
    EXPECT_FALSE(logo->isCreated());
}

// A movie player that never winds down (here: no render step ever ticks it, so its finished clip is
// never closed) holds the unload only until its bound; the title then replaces the logo, and the
// player is left stopping.
TEST_F(LogoSightTest, APlayerThatNeverStopsHoldsTheUnloadOnlyUntilTheBound)
{
    startWithPack();
    ASSERT_TRUE(framesUntil([&] { return logo->isLoaded(); }, 0));
    frame(LogoSight::startBoundNanoseconds, false);
    ASSERT_TRUE(logo->hasLeftForTitle());
    ASSERT_EQ(playerState(), MoviePlayer::stopping);

    // The fade-out, then the unload's wait: within the bound the logo stays loaded.
    ASSERT_TRUE(framesUntil([&] { return !logo->isShown(); }, 17 * millisecond, false));
    frame(17 * millisecond, false);
    EXPECT_FALSE(logo->canUnload());
    frame(LogoSight::stopBoundNanoseconds - 100 * millisecond, false);
    EXPECT_TRUE(logo->isLoaded()) << "within the bound";
    EXPECT_FALSE(logo->canUnload());

    ::testing::internal::CaptureStderr();
    frame(200 * millisecond, false);
    const bool shown = framesUntil([&] { return titleShown(); }, 17 * millisecond, false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shown) << "the title never replaced the logo";
    EXPECT_FALSE(logo->isCreated());
    EXPECT_EQ(playerState(), MoviePlayer::stopping) << "the player was not waited for";
    EXPECT_NE(said.find("the movie player did not stop in time"), std::string::npos) << said;
}

TEST_F(LogoSightTest, AnotherSceneTakingOverStopsTheMovieLayerAndTheLogoJumpsNowhere)
{
    startWithPack();
    ASSERT_TRUE(framesUntil([&] { return logo->movie() && logo->movie()->state() == MovieObject::playing; }));
    context->jumpToHome();
    ASSERT_TRUE(framesUntil([&] {
        const auto sight = std::dynamic_pointer_cast<kren::sight::Sight>(current());
        return sight && sight->getKind() == homeKind && sight->isShown() && !context->isChangingSight();
    }));
    EXPECT_FALSE(logo->hasLeftForTitle());
    EXPECT_FALSE(logo->isCreated()) << "it unloaded once the movie layer was idle";
    EXPECT_EQ(playerState(), MoviePlayer::idle);
    const std::vector<std::pair<SightKind, int32_t>> asked { { SightKind::logo, 0 }, { SightKind::home, 0 } };
    EXPECT_EQ(context->sightsAsked, asked) << "no jump to the title";
}
