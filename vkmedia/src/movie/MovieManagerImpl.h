#pragma once

// The movie manager: the clip table, the command ring, the data callbacks,
// the video player's manager with its decode thread and the audio factory.
// Every operation runs on the caller's thread; clip indices stay valid while
// a clip is open (a closed clip leaves its slot empty until a new one takes it).

#include "movie/MovieClip.h"
#include "movie/MovieCommandRing.h"
#include "theora/TheoraVideoManager.h"
#include "vkmedia/MovieManager.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vk::movie {

class MovieManagerImpl : public MovieManager {
public:
    MovieManagerImpl();
    ~MovieManagerImpl() override;

    int getDeviceFlags(const char* model, const char* key2, const char* key3) override;
    void setDefaultFlags(int flags) override { m_defaultFlags = flags; }
    int getDefaultFlags() override { return m_defaultFlags; }
    IMovieClip* openClip(const char* path, int flags, int frameQueueSize) override;
    IMovieClip* openClipFromMemory(
        const char* name, const void* data, int size, int flags, int frameQueueSize) override;
    void closeClip(IMovieClip*& clip) override;
    void update(float elapsedSeconds) override;
    void setDataCallbacks(const MovieDataCallbacks& callbacks) override;
    void setManagerFlag() override { m_managerFlag = true; }

    // The clips' requests: each posts its command for clipIndex.
    virtual void requestSetPlaybackSpeed(int clipIndex, float speed);
    virtual void requestGetPlaybackSpeed(int clipIndex);
    virtual void requestSetAudioGain(int clipIndex, float gain);
    virtual void requestGetAudioGain(int clipIndex);
    virtual void requestSetFrameQueueSize(int clipIndex, int n);
    virtual void requestGetFrameQueueSize(int clipIndex);
    virtual void requestGetFps(int clipIndex);
    virtual void requestGetReadyFrames(int clipIndex);
    virtual void requestGetProgressRate(int clipIndex);
    virtual void requestSetAutoRestart(int clipIndex, bool on);
    virtual void requestSwitchPause(int clipIndex);
    virtual void requestSwitchStop(int clipIndex);
    virtual void requestPlay(int clipIndex);
    virtual void requestStop(int clipIndex);
    virtual void requestPause(int clipIndex);
    virtual void requestRestart(int clipIndex);
    virtual void requestGetPause(int clipIndex);
    virtual void requestGetDone(int clipIndex);
    virtual void requestSeek(int clipIndex, float seconds);

    // Any command; false when the ring was full.
    bool post(int command, int clipIndex, int argument = 0)
    {
        return m_ring.post(command, clipIndex, argument);
    }
    theora::TheoraVideoManager& videoManager() { return *m_video; }
    std::shared_ptr<const MovieDataCallbacks> callbacks() const { return m_callbacks; }
    int clipTableSize() const { return static_cast<int>(m_clips.size()); }
    MovieClip* clipAt(int index) const;
    const MovieCommandRing& ring() const { return m_ring; }

private:
    IMovieClip* open(LoadMovieOption option);
    void run(const MovieCommand& command);

    MovieCommandRing m_ring;
    int m_defaultFlags = 0;
    std::shared_ptr<const MovieDataCallbacks> m_callbacks;
    std::unique_ptr<theora::TheoraVideoManager> m_video;
    std::vector<std::unique_ptr<MovieClip>> m_clips; // indexed by clip index; empty slots are null
    bool m_managerFlag = false;
};

} // namespace vk::movie
