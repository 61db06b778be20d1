/*
 * Keeps the list of movies and shares one decode thread among them. The caller's thread adds and
 * removes clips, while the decode thread repeatedly claims one with pickClip, works on it and
 * gives it back with releaseClip. Where both mutexes are needed, the decode mutex is taken before
 * the clip list's; the reverse order could deadlock with a decode step.
 */
#include "theora/TheoraVideoManager.h"

#include "sound/DebugPrint.h"
#include "theora/ParallelDecode.h"
#include "theora/TheoraAudioInterfaceFactory.h"
#include "theora/TheoraDataSource.h"
#include "theora/TheoraVideoClip.h"
#include "theora/TheoraWorkerThread.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace vk::theora {

TheoraVideoManager::TheoraVideoManager()
    : m_pool(ParallelDecode::shared())
    , m_worker(std::make_unique<TheoraWorkerThread>(*this))
{
    m_worker->start();
}

TheoraVideoManager::~TheoraVideoManager()
{
    // The decode thread goes first, so no conversion job waits on the pool.
    m_worker->stop();
    m_worker.reset();
    std::lock_guard decode(m_decodeMutex);
    std::lock_guard clips(m_clipsMutex);
    // Clips go before the pool and the factory, since they were given plain pointers to both.
    m_clips.clear();
    m_pool.reset();
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(
    std::unique_ptr<TheoraDataSource> source, int outputMode, int precachedFrames, bool powerOfTwoStride)
{
    // Held through the whole load, so pickClip blocks until the new clip has its headers read and
    // is in the list.
    std::lock_guard clips(m_clipsMutex);
    if (precachedFrames == 0)
        precachedFrames = m_defaultPrecachedFrames;
    auto clip = std::make_unique<TheoraVideoClip>(m_pool.get(), m_factory.get());
    // A clip that fails to load stays listed: it reports done after 3 s.
    clip->load(std::move(source), outputMode, precachedFrames, powerOfTwoStride);
    m_clips.push_back(std::move(clip));
    return m_clips.back().get();
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
    if (!clip)
        return;
    // Keeps a new decode step from starting while the clip is taken out. The clip must still exist
    // here, as its name is read before the list is searched.
    std::lock_guard decode(m_decodeMutex);
    const std::string name = clip->name();
    sound::debugPrint("Destroying video clip: %s\n", name.c_str());
    std::unique_lock clips(m_clipsMutex);
    bool waited = false;
    while (clip->worker()) {
        if (!waited)
            sound::debugPrintLine("Waiting for WorkerThread to finish decoding in order to destroy");
        waited = true;
        // releaseClip needs this mutex to clear the worker mark, so sleeping with it locked would
        // keep the mark set.
        clips.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        clips.lock();
    }
    if (waited)
        sound::debugPrintLine("WorkerThread done, destroying..");
    auto it = std::find_if(m_clips.begin(), m_clips.end(), [clip](auto& c) { return c.get() == clip; });
    if (it != m_clips.end()) {
        m_clips.erase(it);
        sound::debugPrintLine("Destroyed video.");
    }
}

TheoraVideoClip* TheoraVideoManager::pickClip(TheoraWorkerThread* worker)
{
    std::lock_guard clips(m_clipsMutex);
    TheoraVideoClip* best = nullptr;
    int bestScore = 100000;
    for (auto& c : m_clips) {
        TheoraVideoClip* clip = c.get();
        if (clip->worker() || clip->requestedOutputMode() != clip->outputMode())
            continue;
        // The pause test applies to loaded clips only; one that failed to load stays eligible
        // until isDone reports true.
        if (clip->isLoaded() && clip->clock()->isPaused())
            continue;
        if (clip->isDone())
            continue;
        const int score = clip->isLoaded() ? clip->frameQueue().readyCount() : 0;
        // The strict comparison lets the earlier listed clip win a tie: with 3, 1 and 1 ready
        // frames the second clip is picked.
        if (score < bestScore) {
            best = clip;
            bestScore = score;
        }
    }
    // Marked before the list mutex is released, so a clip is never seen as idle once it has been
    // chosen.
    if (best)
        best->setWorker(worker);
    return best;
}

void TheoraVideoManager::releaseClip(TheoraVideoClip* clip)
{
    std::lock_guard clips(m_clipsMutex);
    clip->setWorker(nullptr);
}

void TheoraVideoManager::setAudioInterfaceFactory(std::unique_ptr<TheoraAudioInterfaceFactory> factory)
{
    std::lock_guard clips(m_clipsMutex);
    m_factory = std::move(factory);
}

int TheoraVideoManager::clipCount()
{
    std::lock_guard clips(m_clipsMutex);
    return static_cast<int>(m_clips.size());
}

} // namespace vk::theora
