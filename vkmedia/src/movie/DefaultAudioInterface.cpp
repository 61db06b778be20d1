/*
 * Passes a clip's decoded audio to its ring and serves as the clip's clock: each update moves the
 * time on by speed times dt, then submits the waiting blocks.
 */
#include "movie/DefaultAudioInterface.h"

#include "theora/TheoraVideoClip.h"

namespace vk::movie {

DefaultAudioInterface::DefaultAudioInterface(theora::TheoraVideoClip* clip, int channels, int rate)
    : m_rate(rate)
    , m_channels(channels)
    , m_clip(clip)
    , m_ring(rate, channels)
{
    if (m_clip)
        m_clip->setClock(this);
}

int DefaultAudioInterface::insertData(int** pcm, int sampleCount, float)
{
    m_ring.insert(pcm, sampleCount);
    return 0;
}

void DefaultAudioInterface::update(float dt)
{
    // At speed 2, a dt of 0.016 moves the clock 0.032 s.
    m_time.store(m_time.load() + m_speed.load() * dt);
    m_ring.submit();
    // Held at the end; a duration not known yet (-1) holds nothing.
    const float duration = m_clip ? m_clip->duration() : -1.0f;
    if (duration > 0.0f && m_time.load() > duration)
        m_time.store(duration);
}

void DefaultAudioInterface::seek(float t)
{
    m_ring.seek(t);
    m_time.store(t);
}

} // namespace vk::movie
