#pragma once

// Makes the audio interface of a video clip with a Vorbis track. The video
// manager holds at most one; clips loaded while none is installed play
// without sound.

namespace vk::theora {

class TheoraAudioInterface;
class TheoraVideoClip;

class TheoraAudioInterfaceFactory {
public:
    virtual ~TheoraAudioInterfaceFactory() = default;
    // The interface for clip (owned by the clip from then on), which may make
    // itself the clip's clock; null for none.
    virtual TheoraAudioInterface* createAudioInterface(TheoraVideoClip* clip, int channels, int rate) = 0;
    virtual void reserved() { }
};

} // namespace vk::theora
