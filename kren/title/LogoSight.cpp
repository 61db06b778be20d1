#include "kren/title/LogoSight.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/sight/SightManager.h"
#include "kren/cluster/MovieMeshObject.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/movie/MovieObject.h"
#include "kren/movie/MoviePlayer.h"
#include "kren/ui/UiLevel.h"
#include "tov/FormatTime.h"

#include <cstdio>

namespace kren::title {

LogoSight::LogoSight(std::weak_ptr<framework::Context> context)
    : Sight(std::move(context))
{
    m_createdAt = now();
    if (const auto held = getContext()) {
        if (auto* player = held->getMovieLayer()) {
            player->start();
        }
    }
}

LogoSight::~LogoSight()
{
    m_movie.reset();
    m_movieMesh.reset();
    m_level.reset();
}

std::int64_t LogoSight::now() const
{
    const auto context = getContext();
    return context ? context->steadyNanoseconds() : 0;
}

bool LogoSight::moviePlayerRunning() const
{
    const auto context = getContext();
    const auto* player = context ? context->getMovieLayer() : nullptr;
    return player != nullptr && player->state() == movie::MoviePlayer::running;
}

void LogoSight::onCreate()
{
    Sight::onCreate();
    createUiManager();
    const auto context = getContext();
    if (!context || !getUiManager()) {
        return;
    }
    m_level = std::make_shared<ui::UiLevel>(getUiManager());
    addChild(m_level);
    m_level->load(levelPath);
    context->settleLoadingMark();
}

bool LogoSight::canLoad() const
{
    if (!Sight::canLoad()) {
        return false;
    }
    // A movie layer that does not start must not hold the game at a black screen: past the bound the
    // logo loads without it and moves on to the title.
    return moviePlayerRunning() || now() - m_createdAt >= startBoundNanoseconds;
}

void LogoSight::onLoad()
{
    Sight::onLoad();
    m_loaded = true;
    if (m_level) {
        m_level->layout();
        m_level->open();
        m_level->setOpenBit(true);
    }
    const auto context = getContext();
    if (auto* player = context ? context->getMovieLayer() : nullptr) {
        m_movie = player->createMovie(moviePath, true);
    }
    m_movieMadeAt = now();
    if (!m_level) {
        return;
    }
    if (const auto object = m_level->findObject(movieObjectId)) {
        m_movieMesh
            = std::dynamic_pointer_cast<cluster::MovieMeshObject>(object->findUserMeshObject(movieMeshId));
        if (m_movieMesh) {
            m_movieMesh->clip = m_movie;
        }
    }
}

void LogoSight::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    Sight::onUpdate(context);
    const auto game = getContext();
    auto* player = game ? game->getMovieLayer() : nullptr;
    // Another scene may take over before the movie ends: the logo then only winds the movie layer
    // down (it may still be starting), so that it can unload, and jumps nowhere.
    const std::shared_ptr<zek::sight::SightManager> scenes = game ? game->sightManager() : nullptr;
    const bool replaced
        = game && (game->getCurrentSight().get() != this || (scenes && scenes->pendingSight() != nullptr));
    if (m_leftForTitle || replaced) {
        m_movie.reset();
        // A player that is still starting stops at a later frame, once running.
        if (player != nullptr) {
            player->stopAll();
        }
        return;
    }
    if (!m_loaded) {
        return;
    }
    if (!m_movie) {
        // The movie layer gave no movie (it never ran): nothing will play.
        leaveForTitle();
        return;
    }
    const auto state = m_movie->state();
    if (state != movie::MovieObject::finished && state != movie::MovieObject::playing
        && state != movie::MovieObject::stopping && m_movieMadeAt
        && now() - *m_movieMadeAt >= startBoundNanoseconds) {
        // A clip that never gets ready would keep the logo on screen for ever; one that is not
        // playing finishes at once when stopped.
        std::fprintf(stderr, "%s the logo movie did not start playing; going on to the title\n",
            tov::formatTime("%F %T").c_str());
        m_movie->stop();
    }
    if (m_movie->state() == movie::MovieObject::finished) {
        leaveForTitle();
    }
}

void LogoSight::leaveForTitle()
{
    m_leftForTitle = true;
    m_movie.reset();
    const auto context = getContext();
    if (!context) {
        return;
    }
    if (auto* player = context->getMovieLayer()) {
        player->stopAll();
    }
    context->jumpToTitle(false);
}

void LogoSight::onEvent(std::shared_ptr<zek::event::Event> event)
{
    Sight::onEvent(event);
    const auto* click = dynamic_cast<const event::Event*>(event.get());
    if (click == nullptr || click->kind != event::Event::click || !m_movie) {
        return;
    }
    const auto* object = dynamic_cast<const zek::cluster::ClusterObject*>(click->node.get());
    // Only a playing clip stops: a tap while it still opens is ignored, as is a second tap.
    if (object != nullptr && object->getId() == skipAreaId
        && m_movie->state() == movie::MovieObject::playing) {
        m_movie->stop();
    }
}

bool LogoSight::canUnload() const
{
    const auto context = getContext();
    const auto* player = context ? context->getMovieLayer() : nullptr;
    if (player == nullptr || player->state() == movie::MoviePlayer::idle || m_unloadWithoutPlayer) {
        return true;
    }
    // A player that never winds down must not hold the scene change, and the game with it, on the
    // logo for ever; it finishes stopping on its own once its clips let go.
    const std::int64_t at = now();
    if (!m_unloadAskedAt) {
        m_unloadAskedAt = at;
    }
    if (at - *m_unloadAskedAt < stopBoundNanoseconds) {
        return false;
    }
    m_unloadWithoutPlayer = true;
    std::fprintf(stderr, "%s the movie player did not stop in time; the logo unloads without it\n",
        tov::formatTime("%F %T").c_str());
    return true;
}

bool LogoSight::isActive() const
{
    return isShown() && !isLeaving() && !hasPendingTimers();
}

void LogoSight::onDispose()
{
    if (m_movieMesh) {
        m_movieMesh->clip.reset();
    }
    m_movieMesh.reset();
    m_movie.reset();
    if (m_level) {
        removeChild(m_level.get());
        m_level.reset();
    }
    Sight::onDispose();
}

} // namespace kren::title
