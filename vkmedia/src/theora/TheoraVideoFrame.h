#pragma once

// One frame slot of a clip's queue: a 128-byte aligned, zero-filled pixel
// buffer and what the decode thread wrote about the picture in it. Flags are
// read and written only under the queue's lock; the pixels are written by the
// decode thread while the slot is in use and not ready, and read by the
// caller once it is ready.

#include "theora/AlignedBuffer.h"

#include <cstddef>

namespace vk::theora {

class TheoraVideoClip;

class TheoraVideoFrame {
public:
    TheoraVideoFrame(TheoraVideoClip* clip, std::size_t bufferSize);

    TheoraVideoClip* clip() const { return m_clip; }
    unsigned char* pixels() const { return m_pixels.data(); }
    // Bytes per pixel of the output mode * stride * height.
    std::size_t bufferSize() const { return m_pixels.size(); }

    int number = 0;
    float time = 0.0f; // seconds
    int iteration = 0; // 0 or 1: the pass of an auto-restarting clip
    bool ready = false;
    bool inUse = false;
    // Handed out by getNextFrame and possibly still being copied by the
    // caller: the decode thread leaves it alone until the next getNextFrame.
    bool held = false;

private:
    TheoraVideoClip* m_clip; // observes; the clip owns the queue that owns this
    AlignedBuffer m_pixels;
};

} // namespace vk::theora
