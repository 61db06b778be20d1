/*
 * Opens streams in the mix format and sums them into one output, a play call at a time. Under
 * m_mutex, play lets each listed stream add its frames to m_mix, gathers the buffer events, sets
 * them and converts the sum to device bytes. The list holds plain pointers, so a stream must be
 * detached before it is destroyed. Notices have a mutex of their own, and a generation number
 * tells streams opened before a loss of the device from later ones.
 */
#include "platform/SharedModeDevice.h"

#include "platform/AudioEventSet.h"
#include "platform/EndpointStream.h"
#include "platform/SampleCodec.h"
#include "platform/SampleLoops.h"

#include <algorithm>
#include <cstring>

namespace vk::platform {

// A period of at least one frame keeps the stream buffers sized from it from being empty.
SharedModeDevice::SharedModeDevice(const AudioFormat& format, int periodFrames, std::string deviceId)
    : m_format(format)
    , m_periodFrames(std::max(periodFrames, 1))
    , m_deviceId(std::move(deviceId))
{
}

std::string SharedModeDevice::deviceId() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceId;
}

std::unique_ptr<IAudioStream> SharedModeDevice::openStream(const AudioFormat& format)
{
    // Shared mode plays the mix format only.
    if (format.rate != m_format.rate || format.channels != m_format.channels
        || format.blockAlign != m_format.blockAlign || format.bitsPerSample != m_format.bitsPerSample
        || format.isFloat() != m_format.isFloat())
        return nullptr;
    std::lock_guard lock(m_mutex);
    // An empty id stands for no default device.
    if (m_deviceId.empty())
        return nullptr;
    // shared_from_this requires the device to be owned by a shared_ptr already. Buffer and latency
    // are whole multiples of the period.
    auto stream = std::make_unique<EndpointStream>(shared_from_this(), kBufferPeriods * m_periodFrames,
        kLatencyPeriods * m_periodFrames, m_deviceId, m_generation);
    // The caller owns the stream; the list only borrows it until detach.
    m_streams.push_back(stream.get());
    return stream;
}

void SharedModeDevice::detach(EndpointStream* stream)
{
    // play holds this mutex throughout, so detach waits for a running one, and once it returns the
    // device no longer touches the stream.
    std::lock_guard lock(m_mutex);
    std::erase(m_streams, stream);
}

int SharedModeDevice::openStreamCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_streams.size());
}

bool SharedModeDevice::streamsFull() const
{
    std::lock_guard lock(m_mutex);
    // Also true when no stream is open.
    return std::all_of(
        m_streams.begin(), m_streams.end(), [](const EndpointStream* s) { return s->isFull(); });
}

void SharedModeDevice::play(int frames, std::uint8_t* out)
{
    if (frames <= 0)
        return;
    std::lock_guard lock(m_mutex);
    const std::size_t values = static_cast<std::size_t>(frames) * m_format.channels;
    // The sum may pass full scale here and is clamped only on conversion: two streams at 0.75 add
    // up to 1.5 and are written as 1.0.
    m_mix.assign(values, 0.0f);
    // The buffer events are set together: one wake-up of a driver that waits on many streams.
    m_played.clear();
    bool added = false;
    for (EndpointStream* stream : m_streams) {
        const EndpointStream::Event event = stream->playInto(m_mix.data(), frames);
        added |= event.added;
        // A mask has 32 bits, so an index outside 0..31 has none, and shifting by it would be
        // undefined.
        if (!event.events || event.index < 0 || event.index >= 32)
            continue;
        // Streams that share an event set are merged into one mask: indexes 3 and 5 give 8 + 32 =
        // 40.
        auto it = std::find_if(
            m_played.begin(), m_played.end(), [&](const auto& p) { return p.first == event.events; });
        if (it == m_played.end())
            m_played.emplace_back(event.events, 1u << event.index);
        else
            it->second |= 1u << event.index;
    }
    for (const auto& [events, bits] : m_played)
        events->setMask(bits);
    // Without an output buffer the call still consumes the streams' frames and sets their events,
    // which is enough to keep time.
    if (!out)
        return;
    const int bytesPerSample = m_format.bitsPerSample / 8;
    // The zeros also serve as the output for sample formats that writeSample leaves unwritten.
    std::memset(out, 0, static_cast<std::size_t>(frames) * m_format.blockAlign);
    // A silent period is all zero bytes in every format but 8-bit PCM, whose zero is 128.
    if (!added && !(m_format.isPcm() && m_format.bitsPerSample == 8))
        return;
    // The common 16-bit format takes the bulk loop, which gives the same values as writeSample.
    if (m_format.isPcm() && m_format.bitsPerSample == 16) {
        loops::writePcm16(m_mix.data(), out, static_cast<int>(values));
        return;
    }
    for (std::size_t i = 0; i < values; ++i)
        writeSample(out + i * bytesPerSample, m_mix[i], m_format);
}

void SharedModeDevice::changeDefaultDevice(const std::string& deviceId)
{
    {
        // Released before the notices run, so one that asks for deviceId does not block on this
        // lock and already sees the new id.
        std::lock_guard lock(m_mutex);
        m_deviceId = deviceId;
    }
    // Notices only set flags; holding their lock keeps unregister from ending one mid-call.
    std::lock_guard lock(m_noticeMutex);
    for (IAudioNotification* notice : m_notices)
        notice->onDefaultDeviceChanged(deviceId);
}

void SharedModeDevice::invalidateStreams()
{
    std::lock_guard lock(m_mutex);
    // If the generation goes from 4 to 5, streams opened at 4 are lost and those opened from now
    // on carry 5 and are not.
    ++m_generation;
    m_lostBefore.store(m_generation);
}

bool SharedModeDevice::lostSince(std::uint64_t generation) const
{
    // Reads an atomic instead of locking m_mutex, so it can be asked even while play holds that
    // lock.
    return generation < m_lostBefore.load();
}

void SharedModeDevice::registerNotification(IAudioNotification* notice)
{
    std::lock_guard lock(m_noticeMutex);
    m_notices.push_back(notice);
}

void SharedModeDevice::unregisterNotification(IAudioNotification* notice)
{
    std::lock_guard lock(m_noticeMutex);
    std::erase(m_notices, notice);
}

} // namespace vk::platform
