#include "sound/OutputStream.h"

#include "sound/DebugPrint.h"
#include "sound/Resample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vk::sound {

namespace {

// The caller's place, as std::source_location would give it; clang 14 (the
// fuzz build) has no std::source_location, both compilers have these builtins.
int fail(int code, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    debugPrint("<%s><%d> error\n", file, line);
    return code;
}

void printFormat(int index, const platform::AudioFormat& f)
{
    debugPrint("** format info begin %d\n", index);
    debugPrint("***** wFormatTag %d\n", f.tag);
    debugPrint("***** nChannels %d\n", f.channels);
    debugPrint("***** nSamplesPerSec %d\n", static_cast<int>(f.rate));
    debugPrint("***** nAvgBytesPerSec %d\n", static_cast<int>(f.avgBytesPerSec));
    debugPrint("***** nBlockAlign %d\n", f.blockAlign);
    debugPrint("***** wBitsPerSample %d\n", f.bitsPerSample);
    debugPrint("***** cbSize %d\n", f.cbSize);
    if (f.tag == platform::kFormatExtensible) {
        if (f.subFormat == platform::SubFormat::kPcm)
            debugPrint("*****ex SubFormat KSDATAFORMAT_SUBTYPE_PCM\n");
        else if (f.subFormat == platform::SubFormat::kFloat)
            debugPrint("*****ex SubFormat KSDATAFORMAT_SUBTYPE_IEEE_FLOAT\n");
        else
            debugPrint("*****ex SubFormat unknown\n");
    }
    debugPrint("** format info end %d\n", index);
}

void formatNotSupported(const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    debugPrint("<%s><%d> format not supported\n", file, line);
}

void store(std::uint8_t* p, std::int16_t v, const platform::AudioFormat& f)
{
    if (f.isFloat()) {
        const float x = v / 32767.0f;
        std::memcpy(p, &x, 4);
        return;
    }
    switch (f.bitsPerSample) {
    case 8:
        p[0] = static_cast<std::uint8_t>((v >> 8) + 128);
        break;
    case 16:
        std::memcpy(p, &v, 2);
        break;
    case 24: {
        const std::int32_t w = static_cast<std::int32_t>(v) * 256;
        p[0] = static_cast<std::uint8_t>(w);
        p[1] = static_cast<std::uint8_t>(w >> 8);
        p[2] = static_cast<std::uint8_t>(w >> 16);
        break;
    }
    default: {
        const std::int32_t w = static_cast<std::int32_t>(v) * 65536;
        std::memcpy(p, &w, 4);
        break;
    }
    }
}

void* alignedAlloc(std::size_t bytes)
{
    return std::aligned_alloc(16, (bytes + 15) & ~std::size_t(15));
}

} // namespace

OutputStream::~OutputStream()
{
    close();
}

int OutputStream::open(
    int index, platform::IAudioEndpoint& endpoint, platform::AudioEventSet& events, DefaultDeviceNote& note)
{
    std::scoped_lock lock(m_deviceMutex, m_ringMutex);
    if (m_opened)
        return 1;
    m_index = index;
    if (!m_notice) {
        m_notice = std::make_unique<EndpointNotificationClient>(index, note);
        m_note = &note;
        m_endpoint = &endpoint;
        endpoint.registerNotification(m_notice.get());
    }
    if (endpoint.defaultDeviceId().empty())
        return fail(-2);
    platform::AudioFormat format;
    if (!endpoint.mixFormat(format))
        return fail(-10);
    platform::AudioFormat closest;
    closest.channels = 0;
    if (!endpoint.isFormatSupported(format, closest)) {
        if (closest.channels == 0)
            return fail(-11);
        format = closest;
    }
    printFormat(index, format);

    // Entries hold what a submission can ever become: half a second of device frames.
    m_entryCapacity = static_cast<int>(format.rate / 2) * format.blockAlign;
    m_resampleCapacity = static_cast<int>(format.rate) * 2 + 32;
    // Device buffers are the platform's memory, not the sound data budget of the allocator's pool.
    m_resample = static_cast<std::int16_t*>(alignedAlloc(static_cast<std::size_t>(m_resampleCapacity) * 2));
    bool allocated = m_resample != nullptr && m_entryCapacity > 0;
    for (Entry& e : m_ring) {
        e = Entry {};
        if (allocated) {
            e.data = static_cast<std::uint8_t*>(alignedAlloc(static_cast<std::size_t>(m_entryCapacity)));
            allocated = e.data != nullptr;
        }
    }
    if (!allocated) {
        freeBuffers();
        return fail(-12);
    }
    if (endpoint.periodFrames() <= 0) {
        freeBuffers();
        return fail(-5);
    }
    m_stream = endpoint.openStream(format);
    if (!m_stream) {
        freeBuffers();
        return fail(-6);
    }
    m_stream->setEvent(&events, index);
    m_events = &events;
    m_held = false;
    // The stream's latency of silence to start with; the rest of the buffer is filled on its first event.
    const int frames = m_stream->latencyFrames();
    if (std::uint8_t* buffer = m_stream->acquire(frames)) {
        std::memset(buffer, 0, static_cast<std::size_t>(frames) * format.blockAlign);
        m_stream->release(frames, false);
    }
    m_stream->start();
    m_format = format;
    m_read = m_write = m_count = 0;
    m_opened = true;
    return 1;
}

void OutputStream::freeBuffers()
{
    for (Entry& e : m_ring) {
        std::free(e.data);
        e = Entry {};
    }
    std::free(m_resample);
    m_resample = nullptr;
    m_read = m_write = m_count = 0;
}

void OutputStream::close()
{
    std::scoped_lock lock(m_deviceMutex, m_ringMutex);
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    m_opened = false;
    if (m_notice && m_endpoint)
        m_endpoint->unregisterNotification(m_notice.get());
    m_notice.reset();
    m_endpoint = nullptr;
    m_events = nullptr;
    m_held = false;
    freeBuffers();
    m_format.reset();
}

bool OutputStream::isOpen() const
{
    std::lock_guard lock(m_ringMutex);
    return m_opened;
}

std::optional<platform::AudioFormat> OutputStream::format() const
{
    std::lock_guard lock(m_ringMutex);
    return m_format;
}

int OutputStream::queuedEntries() const
{
    std::lock_guard lock(m_ringMutex);
    return m_count;
}

bool OutputStream::deviceChangedAway() const
{
    // Asked before every submission: the flag first, without waiting for a
    // fill that holds the device mutex. The notice itself changes only in open
    // and close, which never run beside a submission (see the header).
    if (!m_notice || !m_notice->changed())
        return false;
    std::lock_guard lock(m_deviceMutex);
    if (!m_notice || !m_stream)
        return false;
    return m_stream->deviceId().substr(0, EndpointNotificationClient::kMaxIdBytes) != m_note->get();
}

void OutputStream::setActive(bool active, int sourceRate)
{
    std::lock_guard lock(m_ringMutex);
    m_active = active;
    if (active)
        m_sourceRate = sourceRate;
}

bool OutputStream::isBusy() const
{
    std::lock_guard lock(m_ringMutex);
    if (!m_opened)
        return true;
    return m_count > 0 || m_active;
}

bool OutputStream::convert(const std::int16_t* values, int n, Entry& e)
{
    const platform::AudioFormat& f = *m_format;
    const bool supported = f.isFloat() ? f.bitsPerSample == 32
                                       : f.isPcm()
            && (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24
                || f.bitsPerSample == 32);
    if (!supported || f.channels < 1)
        return false;
    const int bytesPerSample = f.bitsPerSample / 8;
    const int frames = n / 2;
    std::uint8_t* out = e.data;
    if (f.isPcm() && f.bitsPerSample == 16 && f.channels == 2) {
        // The mixer's own format: the values as they are.
        std::memcpy(out, values, static_cast<std::size_t>(frames) * 4);
        e.bytes = frames * 4;
        e.readOffset = 0;
        return true;
    }
    for (int i = 0; i < frames; ++i) {
        const std::int16_t l = values[2 * i];
        const std::int16_t r = values[2 * i + 1];
        const auto m = static_cast<std::int16_t>((l + r) >> 1);
        for (int c = 0; c < f.channels; ++c) {
            std::int16_t v;
            if (f.channels == 1)
                v = m;
            else if (c == 2 && f.channels != 4)
                v = m;
            else if (c == 3 && f.channels > 4)
                v = 0; // the low-frequency channel of surround layouts
            else
                v = c % 2 == 0 ? l : r;
            store(out, v, f);
            out += bytesPerSample;
        }
    }
    e.bytes = f.channels * frames * bytesPerSample;
    e.readOffset = 0;
    return true;
}

int OutputStream::queue(const std::int16_t* samples, int count)
{
    std::lock_guard lock(m_ringMutex);
    if (m_count >= kRingFull)
        return 0;
    if (!m_format)
        return 1;
    const platform::AudioFormat& f = *m_format;
    if (f.bitsPerSample == 0) {
        formatNotSupported();
        return 1;
    }
    const int deviceRate = static_cast<int>(f.rate);
    int n = std::min(count, deviceRate) & ~1;
    if (n <= 0 || !samples)
        return 1;
    const std::int16_t* values = samples;
    if (m_sourceRate > 0 && m_sourceRate != deviceRate) {
        const int made = resample(samples, n, m_sourceRate, deviceRate, m_resample, m_resampleCapacity);
        if (made > 0) {
            values = m_resample;
            n = made;
        }
    }
    // An entry holds half a second of device frames.
    n = std::min(n, deviceRate) & ~1;
    Entry& e = m_ring[m_write];
    if (!convert(values, n, e)) {
        formatNotSupported();
        return 1;
    }
    m_write = static_cast<std::uint16_t>((m_write + 1) % kRingEntries);
    ++m_count;
    // A held stream sets no buffer event: the driver is woken to resume it,
    // and the next played period brings the fill as it would have.
    if (m_held && m_events)
        m_events->set(m_index);
    return 1;
}

OutputStream::FillResult OutputStream::fill()
{
    FillResult result;
    std::lock_guard deviceLock(m_deviceMutex);
    if (!m_opened || !m_stream)
        return result;
    if (m_notice && m_notice->changed()) {
        if (m_stream->deviceId().substr(0, EndpointNotificationClient::kMaxIdBytes) != m_note->get()) {
            result.changedAway = true; // the next submission re-opens the streams
            return result;
        }
        m_notice->clearChanged();
    }
    bool resume = false;
    {
        std::lock_guard ringLock(m_ringMutex);
        if (m_held) {
            // Woken by a queue (or a stray wake, with nothing to play yet).
            if (m_count == 0)
                return result;
            m_held = false;
            resume = true;
        }
    }
    if (resume)
        m_stream->resume();
    const int size = m_stream->bufferFrames();
    const int padding = m_stream->padding();
    const int frames = size - padding;
    if (frames <= 0)
        return result;
    const int blockAlign = m_format->blockAlign;
    const int bytes = frames * blockAlign;
    std::uint8_t* buffer = m_stream->acquire(frames);
    if (!buffer) {
        const platform::AcquireFailure failure = m_stream->acquireFailure();
        const std::uint32_t code = platform::acquireFailureCode(failure);
        debugPrint(
            "GetBuffer failed %d(0x%08x) framecount = %d\n", static_cast<std::int32_t>(code), code, frames);
        debugPrint("%s\n", platform::acquireFailureName(failure));
        return result;
    }
    int copied = 0;
    {
        std::lock_guard ringLock(m_ringMutex);
        while (copied < bytes && m_count > 0) {
            Entry& e = m_ring[m_read];
            const int take = std::min(bytes - copied, e.bytes - e.readOffset);
            std::memcpy(buffer + copied, e.data + e.readOffset, static_cast<std::size_t>(take));
            copied += take;
            e.readOffset += take;
            if (e.readOffset >= e.bytes) {
                e.bytes = e.readOffset = 0;
                m_read = static_cast<std::uint16_t>((m_read + 1) % kRingEntries);
                --m_count;
                result.freedEntry = true;
            }
        }
        result.entries = m_count;
        result.ringEmpty = m_count == 0;
    }
    if (copied == 0) {
        m_stream->release(frames, true);
        // Nothing to play: let the endpoint keep it silent until the next queue.
        std::lock_guard ringLock(m_ringMutex);
        if (m_count == 0 && m_stream->holdSilence())
            m_held = true;
        return result;
    }
    int released = frames;
    if (copied < bytes) {
        // A ring that ran short (a sound's end, a late hand-over) is padded
        // with silence up to the stream's latency only, so that what is queued
        // next waits no longer behind it than it would in a buffer of that size.
        released = std::max(copied / blockAlign, std::min(frames, m_stream->latencyFrames() - padding));
        std::memset(buffer + copied, 0, static_cast<std::size_t>(released * blockAlign - copied));
    }
    m_stream->release(released, false);
    return result;
}

} // namespace vk::sound
