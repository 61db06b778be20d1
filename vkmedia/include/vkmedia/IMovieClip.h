#pragma once

// One playing movie, handed out by MovieManager::openClip. Control calls and
// getters only post commands that the manager's update runs; a getter answers
// what its command found when it last ran (so the state of the previous
// update). Everything runs on the thread that calls MovieManager::update.

#include "vkmedia/Export.h"

namespace vk::movie {

class MovieFrameCallback;

class IMovieClip {
public:
    virtual ~IMovieClip() = default;
    virtual bool isClosed() = 0;
    // True once a due frame was handed out while the frame buffer exists.
    virtual bool hasFirstFrame() = 0;
    virtual void markClosed() = 0;
    virtual void update(float dt) = 0;
    // The GL texture name: 0 until created, -1 (all bits) without texture.
    virtual unsigned getTexture() = 0;
    virtual void setFrameCallback(MovieFrameCallback* callback) = 0;
    virtual float getVideoHeight() = 0;
    virtual float getVideoWidth() = 0;
    // The picture rectangle in texture pixels.
    virtual float getUvLeft() = 0;
    virtual float getUvTop() = 0;
    virtual float getUvRight() = 0;
    virtual float getUvBottom() = 0;
    virtual int getTextureHeight() = 0;
    virtual int getTextureWidth() = 0;
    virtual float getAudioGain() = 0;
    virtual void setAudioGain(float gain) = 0;
    virtual float getPlaybackSpeed() = 0;
    virtual void setPlaybackSpeed(float speed) = 0;
    virtual int getFrameQueueSize() = 0;
    virtual void setFrameQueueSize(int n) = 0;
    virtual float getProgressRate() = 0;
    virtual int getReadyFrames() = 0;
    virtual int getFps() = 0;
    virtual void setAutoRestart(bool on) = 0;
    virtual void switchPause() = 0;
    virtual void switchStop() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    virtual void releaseAudioVoice() = 0;
    virtual bool acquireAudioVoice() = 0;
    virtual bool isReady() = 0;
    virtual bool isPaused() = 0;
    virtual bool isDone() = 0;
    virtual bool getAutoRestart() = 0;
    virtual void enableBlurFilter() = 0;
    virtual void seek(float seconds) = 0;
    // 2 when the video clip could not be created, else 0.
    virtual int getLoadError() = 0;
    virtual void setRgbaOutput() = 0;
    virtual void setAlternateOutput() = 0;
    virtual void setUnusedOption(bool on) = 0;
    virtual int getReserved() = 0;
};

} // namespace vk::movie
