#include "platform/EndpointStream.h"

#include "platform/AudioEventSet.h"
#include "platform/SampleCodec.h"
#include "platform/SampleLoops.h"
#include "platform/SharedModeDevice.h"

#include <algorithm>
#include <cstring>

namespace vk::platform {

std::uint32_t acquireFailureCode(AcquireFailure failure)
{
    switch (failure) {
    case AcquireFailure::None:
        return 0;
    case AcquireFailure::BufferTooLarge:
        return 0x88890006u;
    case AcquireFailure::OutOfOrder:
        return 0x88890007u;
    case AcquireFailure::InvalidSize:
        return 0x80070057u;
    case AcquireFailure::DeviceInvalidated:
        return 0x88890004u;
    }
    return 0x80004005u;
}

const char* acquireFailureName(AcquireFailure failure)
{
    switch (failure) {
    case AcquireFailure::None:
        return "S_OK";
    case AcquireFailure::BufferTooLarge:
        return "AUDCLNT_E_BUFFER_TOO_LARGE";
    case AcquireFailure::OutOfOrder:
        return "AUDCLNT_E_OUT_OF_ORDER";
    case AcquireFailure::InvalidSize:
        return "E_INVALIDARG";
    case AcquireFailure::DeviceInvalidated:
        return "AUDCLNT_E_DEVICE_INVALIDATED";
    }
    return "E_FAIL";
}

EndpointStream::EndpointStream(std::shared_ptr<SharedModeDevice> device, int bufferFrames, int latencyFrames,
    std::string deviceId, std::uint64_t generation)
    : m_device(std::move(device))
    , m_bufferFrames(bufferFrames)
    , m_latencyFrames(std::clamp(latencyFrames, 0, bufferFrames))
    , m_blockAlign(m_device->format().blockAlign)
    , m_deviceId(std::move(deviceId))
    , m_ring(static_cast<std::size_t>(bufferFrames) * m_blockAlign)
    , m_scratch(m_ring.size())
    , m_generation(generation)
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
    const bool lost = m_device->lostSince(m_generation);
    std::lock_guard lock(m_mutex);
    m_failure = lost                          ? AcquireFailure::DeviceInvalidated
        : m_holding                           ? AcquireFailure::OutOfOrder
        : frames < 0                          ? AcquireFailure::InvalidSize
        : frames > m_bufferFrames - m_padding ? AcquireFailure::BufferTooLarge
                                              : AcquireFailure::None;
    if (m_failure != AcquireFailure::None)
        return nullptr;
    m_acquired = frames;
    m_holding = true;
    // Straight into the ring where the frames do not wrap; else through the scratch buffer.
    const int write = (m_readFrame + m_padding) % m_bufferFrames;
    m_inPlace = write + frames <= m_bufferFrames;
    if (m_inPlace)
        return m_ring.data() + static_cast<std::size_t>(write) * m_blockAlign;
    return m_scratch.data();
}

AcquireFailure EndpointStream::acquireFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void EndpointStream::release(int frames, bool silent)
{
    std::lock_guard lock(m_mutex);
    m_holding = false;
    frames = std::clamp(frames, 0, m_acquired);
    m_acquired = 0;
    const int write = (m_readFrame + m_padding) % m_bufferFrames;
    // Up to the ring's end, then from its start.
    const int first = std::min(frames, m_bufferFrames - write);
    const auto copy = [&](int to, int from, int count) {
        std::uint8_t* dst = m_ring.data() + static_cast<std::size_t>(to) * m_blockAlign;
        const std::size_t bytes = static_cast<std::size_t>(count) * m_blockAlign;
        if (silent)
            std::memset(dst, 0, bytes);
        else if (!m_inPlace)
            std::memcpy(dst, m_scratch.data() + static_cast<std::size_t>(from) * m_blockAlign, bytes);
    };
    copy(write, 0, first);
    copy(0, first, frames - first);
    m_padding += frames;
    if (!silent && frames > 0)
        m_audibleAhead = m_padding;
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

bool EndpointStream::holdSilence()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
    return true;
}

void EndpointStream::resume()
{
    std::lock_guard lock(m_mutex);
    if (!m_held)
        return;
    m_held = false;
    // What comes next plays after the latency's silence, not after a whole
    // buffer of it: the silence beyond is dropped.
    m_padding = std::max(m_audibleAhead, std::min(m_padding, m_latencyFrames));
    // While held, the frames played were counted as silence again without
    // being cleared: clear everything behind the last sound once, as a later
    // release of sound makes them part of what is heard.
    const int from = (m_readFrame + m_audibleAhead) % m_bufferFrames;
    const int frames = m_padding - m_audibleAhead;
    const int first = std::min(frames, m_bufferFrames - from);
    std::memset(m_ring.data() + static_cast<std::size_t>(from) * m_blockAlign, 0,
        static_cast<std::size_t>(first) * m_blockAlign);
    std::memset(m_ring.data(), 0, static_cast<std::size_t>(frames - first) * m_blockAlign);
}

bool EndpointStream::isFull() const
{
    std::lock_guard lock(m_mutex);
    // A buffer that still feeds the next period has asked for no refill.
    return !m_started || m_padding >= m_device->periodFrames();
}

float EndpointStream::sampleAt(const std::uint8_t* p) const
{
    return readSample(p, m_device->format());
}

EndpointStream::Event EndpointStream::playInto(float* mix, int frames)
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return {};
    const AudioFormat& format = m_device->format();
    const int bytesPerSample = format.bitsPerSample / 8;
    const int take = std::min(frames, m_padding);
    // Only the frames written as sound are added; silence leaves the mix as it is.
    const int sound = std::min(take, m_audibleAhead);
    if (format.isPcm() && format.bitsPerSample == 16 && m_blockAlign == 2 * format.channels) {
        // The common device format, read as readSample reads it, in the ring's
        // two contiguous runs.
        for (int done = 0; done < sound;) {
            const int run = std::min(sound - done, m_bufferFrames - m_readFrame);
            const std::uint8_t* from = m_ring.data() + static_cast<std::size_t>(m_readFrame) * m_blockAlign;
            float* out = mix + static_cast<std::size_t>(done) * format.channels;
            loops::addPcm16(from, out, run * format.channels);
            done += run;
            m_readFrame = (m_readFrame + run) % m_bufferFrames;
        }
    } else {
        for (int f = 0; f < sound; ++f) {
            const std::uint8_t* frame = m_ring.data() + static_cast<std::size_t>(m_readFrame) * m_blockAlign;
            for (int c = 0; c < format.channels; ++c)
                mix[static_cast<std::size_t>(f) * format.channels + c]
                    += sampleAt(frame + c * bytesPerSample);
            m_readFrame = (m_readFrame + 1) % m_bufferFrames;
        }
    }
    m_readFrame = (m_readFrame + take - sound) % m_bufferFrames;
    m_padding -= take;
    m_audibleAhead -= sound;
    if (m_held) {
        // What the writer would have released: silence up to a full buffer.
        m_padding = m_bufferFrames;
        return Event { nullptr, -1, sound > 0 };
    }
    // The event asks for a refill once what is left cannot feed the next
    // period: the writer then refills the whole buffer in one wake-up, not a
    // period at a time, and still has a period to do it in.
    if (m_padding >= m_device->periodFrames())
        return Event { nullptr, -1, sound > 0 };
    return Event { m_events, m_eventIndex, sound > 0 };
}

} // namespace vk::platform
