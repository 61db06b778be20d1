#pragma once

// Gives every clip with a Vorbis track a DefaultAudioInterface.

#include "theora/TheoraAudioInterfaceFactory.h"

namespace vk::movie {

class DefaultAudioInterfaceFactory : public theora::TheoraAudioInterfaceFactory {
public:
    theora::TheoraAudioInterface* createAudioInterface(
        theora::TheoraVideoClip* clip, int channels, int rate) override;
};

} // namespace vk::movie
