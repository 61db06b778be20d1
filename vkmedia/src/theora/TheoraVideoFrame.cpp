/*
 * Builds a queue slot with its pixel buffer allocated up front.
 */
#include "theora/TheoraVideoFrame.h"

namespace vk::theora {

TheoraVideoFrame::TheoraVideoFrame(TheoraVideoClip* clip, std::size_t bufferSize)
    : m_clip(clip)
    , m_pixels(bufferSize)
{
}

} // namespace vk::theora
