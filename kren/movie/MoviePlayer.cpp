#include "kren/movie/MoviePlayer.h"

#include "engine/file/FileManager.h"
#include "engine/render/Renderer.h"
#include "kren/framework/Context.h"
#include "kren/movie/MovieFiles.h"
#include "kren/movie/MovieObject.h"

#include <atomic>
#include <chrono>
#include <utility>
#include <vkmedia/IMovieClip.h>
#include <vkmedia/MovieManager.h>

namespace kren::movie {

namespace {

// The library's manager is one per process, so what the game knows of it is too.
std::atomic<bool> g_managerCreatedHere { false };
std::atomic<bool> g_callbacksSet { false };

std::int64_t systemSteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MoviePlayer::MoviePlayer(const std::shared_ptr<framework::Context>& context, SteadyClock steadyClock)
    : m_context(context)
    , m_steadyClock(steadyClock ? std::move(steadyClock) : SteadyClock(&systemSteadyNanoseconds))
    , m_lastTick(m_steadyClock())
{
}

MoviePlayer::~MoviePlayer()
{
    shutdown();
}

bool MoviePlayer::managerCreatedHere()
{
    return g_managerCreatedHere.load();
}

bool MoviePlayer::callbacksSet()
{
    return g_callbacksSet.load();
}

std::int64_t MoviePlayer::now() const
{
    return m_steadyClock();
}

void MoviePlayer::start()
{
    if (m_state == idle) {
        m_state = starting;
    }
}

std::shared_ptr<MovieObject> MoviePlayer::createMovie(const std::string& path, bool autoPlay)
{
    auto* manager = vk::movie::MovieManager::getInstance();
    const auto context = m_context.lock();
    if (m_state != running || manager == nullptr || !context) {
        return nullptr;
    }
    const std::string fullPath = context->getFileManager().fullPath(path);
    auto movie
        = std::make_shared<MovieObject>(manager->openClip(fullPath.c_str(), 0, frameQueueSize), autoPlay);
    m_movies.push_back(movie);
    return movie;
}

void MoviePlayer::stopMovies()
{
    for (const auto& movie : m_movies) {
        movie->stop();
    }
}

void MoviePlayer::stopAll()
{
    if (m_state == running) {
        m_state = stopping;
        stopMovies();
    }
}

void MoviePlayer::releaseManager()
{
    if (g_managerCreatedHere.exchange(false) && vk::movie::MovieManager::getInstance() != nullptr) {
        vk::movie::MovieManager::releaseInstance();
    }
    g_callbacksSet.store(false);
}

void MoviePlayer::update()
{
    if (m_state == running || m_state == stopping) {
        // A clip's answers change only when the manager steps, and every question a movie asks is a
        // command in the manager's ring of 29. Asked at each update while the ticks come 16 ms
        // apart, the questions filled the ring, and the manager then dropped the clips' own
        // advance and ready-count commands, so movies stalled unready. So the movies ask once per
        // step; one without a clip asks nothing and finishes at once.
        const bool stepped = std::exchange(m_managerStepped, false);
        for (const auto& movie : m_movies) {
            if (stepped || movie->clip() == nullptr) {
                movie->update();
            }
        }
    }
    switch (m_state) {
    case starting:
        if (vk::movie::MovieManager::getInstance() == nullptr) {
            vk::movie::MovieManager::createInstance();
            g_managerCreatedHere.store(true);
        }
        if (!g_callbacksSet.load()) {
            if (auto* manager = vk::movie::MovieManager::getInstance()) {
                manager->setDataCallbacks(movieFileCallbacks());
                g_callbacksSet.store(true);
            }
        }
        m_state = running;
        break;
    case stopping:
        if (m_movies.empty()) {
            m_state = releasing;
            releaseManager();
            m_state = idle;
        }
        break;
    case releasing:
        releaseManager();
        m_state = idle;
        break;
    case idle:
    case running:
        break;
    }
}

void MoviePlayer::tick(zek::render::Renderer& renderer)
{
    const std::int64_t at = now();
    const std::int64_t elapsed = at - m_lastTick;
    if (elapsed < tickNanoseconds) {
        return;
    }
    m_lastTick = at;
    if (m_state != running && m_state != stopping) {
        return;
    }
    auto* manager = vk::movie::MovieManager::getInstance();
    for (auto it = m_movies.begin(); it != m_movies.end();) {
        if ((*it)->state() != MovieObject::finished) {
            ++it;
            continue;
        }
        if (manager != nullptr && (*it)->clip() != nullptr) {
            manager->closeClip((*it)->clipReference());
        }
        it = m_movies.erase(it);
    }
    if (manager == nullptr) {
        return;
    }
    if (!m_movies.empty()) {
        // The library's texture uploads bind on a unit of their own, not on one the scene drew with.
        renderer.acquireTextureUnit();
    }
    manager->update(static_cast<float>(static_cast<double>(elapsed) / 1e9));
    m_managerStepped = true;
}

void MoviePlayer::shutdown()
{
    if (m_state == running) {
        m_state = stopping;
        stopMovies();
    }
    // Clips still open go with the manager's last reference; one that another component keeps
    // alive is closed here so that it does not outlive its movie.
    if (auto* manager = vk::movie::MovieManager::getInstance()) {
        for (const auto& movie : m_movies) {
            if (movie->clip() != nullptr) {
                manager->closeClip(movie->clipReference());
            }
        }
    }
    releaseManager();
    m_movies.clear();
}

} // namespace kren::movie
