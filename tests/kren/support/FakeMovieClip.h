/*
 * Stands in for a playing movie, so code that polls, draws and controls a clip can run without a
 * media file. The public fields hold all of its state: the test writes them and the getters return
 * them unchanged on the next call. Nothing links the fields to the calls, so play() raises plays
 * but leaves ready, paused and done as the test set them.
 */
#pragma once

// A movie clip whose answers a test sets: ready, paused and done, the texture and its picture rectangle;
// it counts play and stop, and every other call does nothing.

#include <vkmedia/IMovieClip.h>

namespace krentest {

class FakeMovieClip : public vk::movie::IMovieClip {
public:
    bool ready = false;
    bool paused = false;
    bool done = false;
    int plays = 0;
    int stops = 0;
    unsigned texture = 0;
    int width = 0;
    int height = 0;
    // The four edges start at 0, a rectangle without area, so a test that looks at texture
    // coordinates has to set them first.
    float left = 0, top = 0, right = 0, bottom = 0;

    bool isReady() override { return ready; }
    bool isPaused() override { return paused; }
    bool isDone() override { return done; }
    void play() override { ++plays; }
    void stop() override { ++stops; }
    unsigned getTexture() override { return texture; }
    float getUvLeft() override { return left; }
    float getUvTop() override { return top; }
    float getUvRight() override { return right; }
    float getUvBottom() override { return bottom; }
    int getTextureHeight() override { return height; }
    int getTextureWidth() override { return width; }
    // Derived from texture alone: texture 7 gives true even while ready is false, and texture 0
    // gives false.
    bool hasFirstFrame() override { return texture != 0; }

    bool isClosed() override { return false; }
    // Leaves no trace: isClosed() still answers false afterwards.
    void markClosed() override { }
    void update(float) override { }
    void setFrameCallback(vk::movie::MovieFrameCallback*) override { }
    float getVideoHeight() override { return 0; }
    float getVideoWidth() override { return 0; }
    float getAudioGain() override { return 0; }
    void setAudioGain(float) override { }
    float getPlaybackSpeed() override { return 1; }
    void setPlaybackSpeed(float) override { }
    int getFrameQueueSize() override { return 0; }
    void setFrameQueueSize(int) override { }
    float getProgressRate() override { return 0; }
    int getReadyFrames() override { return 0; }
    int getFps() override { return 0; }
    void setAutoRestart(bool) override { }
    void switchPause() override { }
    void switchStop() override { }
    // Touches neither paused nor a counter, so a test cannot see this call and must set paused
    // itself.
    void pause() override { }
    void restart() override { }
    void releaseAudioVoice() override { }
    bool acquireAudioVoice() override { return false; }
    bool getAutoRestart() override { return false; }
    void enableBlurFilter() override { }
    void seek(float) override { }
    int getLoadError() override { return 0; }
    void setRgbaOutput() override { }
    void setAlternateOutput() override { }
    void setUnusedOption(bool) override { }
    int getReserved() override { return 0; }
};

} // namespace krentest
