#pragma once

// The video player's manager: the clip list, the decode thread and the
// conversion pool. One per movie manager.
//
// Threads: createVideoClip, destroyVideoClip and the factory run on the
// caller's thread; pickClip and releaseClip on the decode thread. The clip
// list is guarded by its own mutex; the decode mutex is held by the decode
// thread for each decode step and by the caller whenever it changes a clip's
// clock, decoder or slots.

#include <memory>
#include <mutex>
#include <vector>

namespace vk::theora {

class ParallelDecode;
class TheoraAudioInterfaceFactory;
class TheoraDataSource;
class TheoraVideoClip;
class TheoraWorkerThread;

class TheoraVideoManager {
public:
    static constexpr int kDefaultPrecachedFrames = 16;

    // Starts the decode thread and takes a share of the conversion pool.
    TheoraVideoManager();
    // Stops the decode thread, then lets go of the pool and destroys every
    // clip still listed.
    ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    // A new listed clip over source (owned by the clip). A clip that failed to
    // load is still created and listed; it never yields a frame. precached 0
    // means the default of 16.
    TheoraVideoClip* createVideoClip(
        std::unique_ptr<TheoraDataSource> source, int outputMode, int precachedFrames, bool powerOfTwoStride);
    // Waits until the decode thread lets go of clip, then destroys it.
    void destroyVideoClip(TheoraVideoClip* clip);

    // Decode thread: the listed clip that needs a frame most (fewest ready
    // frames), marked as worked on by worker; null when none.
    TheoraVideoClip* pickClip(TheoraWorkerThread* worker);
    // Decode thread: the clip is no longer worked on.
    void releaseClip(TheoraVideoClip* clip);

    std::mutex& decodeMutex() { return m_decodeMutex; }
    int defaultPrecachedFrames() const { return m_defaultPrecachedFrames; }

    // Installed by the movie manager; the manager owns it. Clips created while
    // one is installed get an audio interface when they have a Vorbis track.
    void setAudioInterfaceFactory(std::unique_ptr<TheoraAudioInterfaceFactory> factory);
    TheoraAudioInterfaceFactory* audioInterfaceFactory() const { return m_factory.get(); }

    int clipCount();

private:
    std::mutex m_decodeMutex;
    std::mutex m_clipsMutex;
    std::vector<std::unique_ptr<TheoraVideoClip>> m_clips;
    int m_defaultPrecachedFrames = kDefaultPrecachedFrames;
    std::unique_ptr<TheoraAudioInterfaceFactory> m_factory;
    std::shared_ptr<ParallelDecode> m_pool;
    std::unique_ptr<TheoraWorkerThread> m_worker; // last: started after the rest exists
};

} // namespace vk::theora
