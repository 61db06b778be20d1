#pragma once

// One open movie: its video clip (made by TASK_LOAD_MOVIE), its companion
// sound, its texture and frame buffer, and the cached answers of the getter
// commands. Control calls post commands to the manager's ring; the manager's
// update runs them here. Everything runs on the caller's thread; the decode
// thread is met only through the video clip, under the decode mutex.

#include "movie/LoadMovieOption.h"
#include "movie/MovieCommandRing.h"
#include "movie/MovieTexture.h"
#include "movie/MovieVcdProvider.h"
#include "theora/AlignedBuffer.h"
#include "vkmedia/IMovieClip.h"
#include "vkmedia/MovieDataCallbacks.h"

#include <memory>

namespace vk::sound {
class SoundObject;
}
namespace vk::theora {
class TheoraVideoClip;
}

namespace vk::movie {

class MovieManagerImpl;

class MovieClip : public IMovieClip {
public:
    using VcdProvider = MovieVcdProvider;

    MovieClip(MovieManagerImpl& manager, int index, const LoadMovieOption& option,
        std::shared_ptr<const MovieDataCallbacks> callbacks);
    // Stops the companion sound, destroys the video clip (waiting for the
    // decode thread to let go of it), deletes the texture.
    ~MovieClip() override;
    MovieClip(const MovieClip&) = delete;
    MovieClip& operator=(const MovieClip&) = delete;

    // IMovieClip.
    bool isClosed() override { return m_closed; }
    bool hasFirstFrame() override;
    void markClosed() override { m_closed = true; }
    void update(float dt) override;
    unsigned getTexture() override { return m_textureName; }
    void setFrameCallback(MovieFrameCallback* callback) override { m_frameCallback = callback; }
    float getVideoHeight() override { return m_videoHeight; }
    float getVideoWidth() override { return m_videoWidth; }
    float getUvLeft() override { return m_uvLeft; }
    float getUvTop() override { return m_uvTop; }
    float getUvRight() override { return m_uvRight; }
    float getUvBottom() override { return m_uvBottom; }
    int getTextureHeight() override { return m_textureHeight; }
    int getTextureWidth() override { return m_textureWidth; }
    float getAudioGain() override;
    void setAudioGain(float gain) override;
    float getPlaybackSpeed() override;
    void setPlaybackSpeed(float speed) override;
    int getFrameQueueSize() override;
    void setFrameQueueSize(int n) override;
    float getProgressRate() override;
    int getReadyFrames() override;
    int getFps() override;
    void setAutoRestart(bool on) override;
    void switchPause() override;
    void switchStop() override;
    void play() override;
    void stop() override;
    void pause() override;
    void restart() override;
    void releaseAudioVoice() override;
    bool acquireAudioVoice() override;
    bool isReady() override { return m_ready; }
    bool isPaused() override;
    bool isDone() override;
    bool getAutoRestart() override { return m_autoRestart; }
    void enableBlurFilter() override { m_blur = true; }
    void seek(float seconds) override;
    int getLoadError() override { return m_loadError; }
    void setRgbaOutput() override { m_rgba = true; }
    void setAlternateOutput() override { m_alternate = true; }
    void setUnusedOption(bool) override { }
    int getReserved() override { return 0; }

    // The commands, run by the manager's update.
    void onGetReadyFrames();
    void onGetProgressRate();
    void onGetPlaybackSpeed();
    void onSetPlaybackSpeed(float speed);
    void onGetAudioGain();
    void onSetAudioGain(float gain);
    void onGetFrameQueueSize();
    void onSetFrameQueueSize(int n);
    void onGetFps();
    void onSetAutoRestart(bool on);
    void onSwitchPause();
    void onSwitchStop();
    void onPlay();
    void onStop();
    void onPause();
    void onRestart();
    void onGetPause();
    void onGetDone();
    void onSeek(float seconds);
    void onLoadMovie();
    void onUpdateMovie(float dt);
    void transferFrame();
    void onPopFrame();

    // Option setters applied by the open.
    void setUnusedOption1() { m_unused[0] = true; }
    void setEglImageMode() { m_eglImage = true; }
    void setSameSizeTexture() { m_sameSizeTexture = true; }
    void setUnusedOption2() { m_unused[1] = true; }
    void setUnusedOption3() { m_unused[2] = true; }
    void setUnusedOption4() { m_unused[3] = true; }
    void setEglImageAbove512() { m_eglImageAbove512 = true; }
    void disableTexture() { m_useTexture = false; }

    // The ready rule: r ready frames of a queue of q make a clip ready when
    // the clip's duration is at most 0.8 * r / q or r is at least 0.8 * q.
    static bool readyRule(double duration, int r, int q, bool decodedAll);
    // The picture's time for the resynchronisation: the number of the frame in
    // the buffer over the frame rate, 0 while that is not known.
    static float movieSeconds(bool loaded, double fps, int frameInBuffer);
    // True when the sound leads the picture by more than 0.3 s after a
    // transfer that found a frame.
    static bool needsResync(float soundSeconds, float movieSeconds, bool noFrame)
    {
        return soundSeconds > movieSeconds + 0.3f && !noFrame;
    }

    int index() const { return m_index; }
    theora::TheoraVideoClip* videoClip() const { return m_video; }
    const LoadMovieOption& option() const { return m_option; }
    sound::SoundObject* companionSound() const { return m_sound.get(); }
    int frameInBuffer() const { return m_frameInBuffer; }

private:
    bool loaded() const;
    void post(int command, int argument = 0);
    void postFloat(int command, float argument);
    void createTextureAndBuffer();
    void deliver();
    void copyFrame(const unsigned char* pixels, std::size_t available);
    int bytesPerPixel() const { return m_rgba || m_alternate ? 4 : 3; }

    MovieManagerImpl& m_manager;
    const int m_index;
    theora::TheoraVideoClip* m_video = nullptr; // owned by the video manager
    int m_loadError = 0;
    LoadMovieOption m_option;
    std::shared_ptr<const MovieDataCallbacks> m_callbacks;
    std::shared_ptr<VcdProvider> m_provider;
    std::shared_ptr<sound::SoundObject> m_sound;
    std::unique_ptr<MovieTexture> m_texture;
    unsigned m_textureName = 0; // 0 not yet created, ~0u none
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    float m_videoWidth = 0.0f;
    float m_videoHeight = 0.0f;
    float m_uvLeft = 0.0f;
    float m_uvRight = 0.0f;
    float m_uvTop = 0.0f;
    float m_uvBottom = 0.0f;
    theora::AlignedBuffer m_frameBuffer;
    MovieFrameCallback* m_frameCallback = nullptr;
    int m_frameInBuffer = -1;
    int m_frameDelivered = -1;
    bool m_noFrame = false;

    bool m_closed = false;
    bool m_blur = false;
    bool m_firstFrame = false;
    bool m_ready = false;
    bool m_rgba = false;
    bool m_alternate = false;
    bool m_eglImage = false;
    bool m_sameSizeTexture = false;
    bool m_eglImageAbove512 = false;
    bool m_useTexture = true;
    bool m_unused[4] {};

    // Cached answers of the getter commands.
    int m_fps = 0;
    int m_readyFrames = -2;
    int m_frameQueueSize;
    float m_audioGain = 0.0f;
    float m_progressRate = -1.0f;
    float m_playbackSpeed = 0.0f;
    bool m_autoRestart = false;
    bool m_paused = false;
    bool m_done = false;
};

} // namespace vk::movie
