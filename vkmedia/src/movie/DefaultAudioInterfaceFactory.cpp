/*
 * Makes a new DefaultAudioInterface per call, which sets itself as the clip's clock while being
 * constructed.
 */
#include "movie/DefaultAudioInterfaceFactory.h"

#include "movie/DefaultAudioInterface.h"

namespace vk::movie {

theora::TheoraAudioInterface* DefaultAudioInterfaceFactory::createAudioInterface(
    theora::TheoraVideoClip* clip, int channels, int rate)
{
    return new DefaultAudioInterface(clip, channels, rate);
}

} // namespace vk::movie
