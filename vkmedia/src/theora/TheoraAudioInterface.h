#pragma once

// Where a video clip hands its decoded Vorbis samples. Implemented by the
// movie audio (a mixer stream voice); created by the manager's factory for
// clips whose file has a Vorbis track.

namespace vk::theora {

class TheoraAudioInterface {
public:
    virtual ~TheoraAudioInterface() = default;
    // sampleCount samples per channel, fixed point with 9 fraction bits below
    // the 16-bit range; time is the stream time of the first sample.
    virtual int insertData(int** pcm, int sampleCount, float time) = 0;
    // Called just before the clip destroys the interface.
    virtual void beforeDestroy() = 0;
    virtual int releaseStreamVoice() = 0;
    virtual bool acquireStreamVoice() = 0;
};

} // namespace vk::theora
