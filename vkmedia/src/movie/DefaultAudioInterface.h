#pragma once

// A movie's Vorbis track on a mixer stream voice, and the clip's clock while
// the clip has audio: each clock update hands the waiting blocks to the voice.
// Made by DefaultAudioInterfaceFactory when a clip with a Vorbis track loads;
// owned and destroyed by that clip. Threads: see MovieAudioRing.

#include "movie/IAlTheoraAudioInterface.h"
#include "movie/MovieAudioRing.h"
#include "theora/TheoraTimer.h"

namespace vk::theora {
class TheoraVideoClip;
}

namespace vk::movie {

class DefaultAudioInterface : public IAlTheoraAudioInterface, public theora::TheoraTimer {
public:
    // Makes itself clip's clock.
    DefaultAudioInterface(theora::TheoraVideoClip* clip, int channels, int rate);

    int insertData(int** pcm, int sampleCount, float time) override;
    void beforeDestroy() override { }
    int releaseStreamVoice() override { return m_ring.releaseVoice(); }
    bool acquireStreamVoice() override { return m_ring.acquireVoice(); }
    void extraHook(int, int) override { }
    int extraQuery() override { return -1; }

    // The clock: advances, then feeds the voice; it never runs past the end.
    void update(float dt) override;
    // Drops the queued audio and starts the clock at t.
    void seek(float t) override;

    MovieAudioRing& ring() { return m_ring; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }

private:
    int m_rate;
    int m_channels;
    theora::TheoraVideoClip* m_clip; // observes: the clip owns this object
    MovieAudioRing m_ring;
};

} // namespace vk::movie
