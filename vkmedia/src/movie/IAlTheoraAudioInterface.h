#pragma once

// The movie audio interface as the library's own clips see it: the video
// player's audio interface with two further hooks (unused by the library).

#include "theora/TheoraAudioInterface.h"

namespace vk::movie {

class IAlTheoraAudioInterface : public theora::TheoraAudioInterface {
public:
    virtual void extraHook(int, int) = 0;
    virtual int extraQuery() = 0;
};

} // namespace vk::movie
