#include "platform/EndpointStream.h"

#include "platform/AudioEventSet.h"
#include "platform/SampleCodec.h"
#include "platform/SharedModeDevice.h"

#include <algorithm>
#include <cstring>

namespace vk::platform {

EndpointStream::EndpointStream(
    std::shared_ptr<SharedModeDevice> device, int bufferFrames, std::string deviceId)
    : m_device(std::move(device))
    , m_bufferFrames(bufferFrames)
    , m_blockAlign(m_device->format().blockAlign)
    , m_deviceId(std::move(deviceId))
    , m_ring(static_cast<std::size_t>(bufferFrames) * m_blockAlign)
    , m_scratch(m_ring.size())
{
}

EndpointStream::~EndpointStream()
{
    m_device->detach(this);
}

int EndpointStream::padding() const
{
    std::lock_guard lock(m_mutex);
    return m_padding;
}

std::uint8_t* EndpointStream::acquire(int frames)
{
    std::lock_guard lock(m_mutex);
    if (frames < 0 || frames > m_bufferFrames - m_padding)
        return nullptr;
    m_acquired = frames;
    return m_scratch.data();
}

void EndpointStream::release(int frames, bool silent)
{
    std::lock_guard lock(m_mutex);
    frames = std::clamp(frames, 0, m_acquired);
    m_acquired = 0;
    int write = (m_readFrame + m_padding) % m_bufferFrames;
    for (int f = 0; f < frames; ++f) {
        std::uint8_t* dst = m_ring.data() + static_cast<std::size_t>(write) * m_blockAlign;
        if (silent)
            std::memset(dst, 0, static_cast<std::size_t>(m_blockAlign));
        else
            std::memcpy(dst, m_scratch.data() + static_cast<std::size_t>(f) * m_blockAlign,
                static_cast<std::size_t>(m_blockAlign));
        write = (write + 1) % m_bufferFrames;
    }
    m_padding += frames;
}

void EndpointStream::setEvent(AudioEventSet* events, int index)
{
    std::lock_guard lock(m_mutex);
    m_events = events;
    m_eventIndex = index;
}

void EndpointStream::start()
{
    std::lock_guard lock(m_mutex);
    m_started = true;
}

void EndpointStream::stop()
{
    std::lock_guard lock(m_mutex);
    m_started = false;
}

float EndpointStream::sampleAt(const std::uint8_t* p) const
{
    return readSample(p, m_device->format());
}

void EndpointStream::playInto(float* mix, int frames)
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return;
    const AudioFormat& format = m_device->format();
    const int bytesPerSample = format.bitsPerSample / 8;
    const int take = std::min(frames, m_padding);
    for (int f = 0; f < take; ++f) {
        const std::uint8_t* frame = m_ring.data() + static_cast<std::size_t>(m_readFrame) * m_blockAlign;
        for (int c = 0; c < format.channels; ++c)
            mix[static_cast<std::size_t>(f) * format.channels + c] += sampleAt(frame + c * bytesPerSample);
        m_readFrame = (m_readFrame + 1) % m_bufferFrames;
    }
    m_padding -= take;
    if (m_events)
        m_events->set(m_eventIndex);
}

} // namespace vk::platform
