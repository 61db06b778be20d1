/*
 * Lets Tremor decode an Ogg Vorbis payload that stays in the caller's memory, so the payload must
 * outlive the open stream. Tremor reads it through four stdio-like callbacks that move the
 * position in m_source. After a successful open, decode gives one block per call until the stream
 * ends, and seek may come between two calls. Calls into Tremor run under a TremorArenaScope over
 * m_arena, because what the arena gave out must go back to it.
 */
#include "sound/decoder/SoundDecoderOgg.h"

#include "sound/decoder/Tremor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk::sound::decoder {

namespace {

// Bytes one decode asks of Tremor at most.
constexpr int kMaxOggBytes = 8192;

int mapError(int error)
{
    switch (error) {
    case OV_EREAD:
        return -1;
    case OV_ENOTVORBIS:
        return -2;
    case OV_EVERSION:
        return -3;
    case OV_EBADHEADER:
        return -4;
    case OV_ENOSEEK:
        return -6;
    case OV_EINVAL:
        return -7;
    case OV_EBADLINK:
        return -8;
    // Codes without a case of their own, such as OV_HOLE and OV_EFAULT, end up here.
    default:
        return -5;
    }
}

using MemorySource = SoundDecoderOgg::MemorySource;

std::size_t readCallback(void* buffer, std::size_t size, std::size_t count, void* source)
{
    auto* self = static_cast<MemorySource*>(source);
    const std::int64_t left = self->size - self->position;
    if (left <= 0 || size == 0 || count == 0)
        return 0;
    const std::uint64_t want = static_cast<std::uint64_t>(size) * count;
    // Near the end the read is short: with 300 bytes left, a request for 1024 copies 300, and the
    // next call answers 0, which Tremor takes as the end of the data.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(want, static_cast<std::uint64_t>(left)));
    std::memcpy(buffer, self->payload + self->position, n);
    self->position += static_cast<std::int64_t>(n);
    return n;
}

int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto* self = static_cast<MemorySource*>(source);
    std::int64_t position = self->position;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position += offset;
        break;
    case SEEK_END:
        position = self->size;
        break;
    default:
        break;
    }
    // Every position stays inside the payload, whatever the stream asks for.
    self->position = std::clamp<std::int64_t>(position, 0, self->size);
    // Answers the new position where fseek would answer 0. The clamp keeps it from being -1, the
    // answer by which Tremor takes a source as not seekable.
    return static_cast<int>(self->position);
}

int closeCallback(void* source)
{
    // There is nothing to release, since the payload belongs to the caller.
    static_cast<MemorySource*>(source)->position = 0;
    return 0;
}

long tellCallback(void* source)
{
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

} // namespace

SoundDecoderOgg::SoundDecoderOgg()
    : m_arena(MemoryManager::create(m_arenaBlock, kArenaSize))
{
}

SoundDecoderOgg::~SoundDecoderOgg()
{
    // The stream's memory lies in the arena, so it has to be released before the arena is
    // destroyed.
    close();
    MemoryManager::destroy(m_arena);
}

int SoundDecoderOgg::open(const std::uint8_t* payload, int size)
{
    if (m_opened)
        close();
    // Until this open succeeds nothing of an earlier stream is answered.
    m_channels = 0;
    m_rate = 0;
    if (!m_arena)
        return -5;
    // A null payload or a size below 1 becomes an empty source: the read callback then answers 0
    // before it touches the pointer.
    m_source = MemorySource { payload, payload && size > 0 ? size : 0, 0 };
    m_closed = false;

    // The scope lasts to the end of open, so it also covers ov_info; the close() calls below nest
    // their own.
    TremorArenaScope scope(m_arena);
    m_file = static_cast<OggVorbis_File*>(m_arena->allocateZeroed(1, sizeof(OggVorbis_File)));
    if (!m_file)
        return -5;
    const ov_callbacks callbacks { readCallback, seekCallback, closeCallback, tellCallback };
    const int error = vk_tremor_ov_open_callbacks(&m_source, m_file, nullptr, 0, callbacks);
    if (error < 0) {
        // A failed open has already released what it took.
        m_arena->free(m_file);
        m_file = nullptr;
        return mapError(error);
    }
    // The stream is open from here: close() releases it when it is refused.
    m_opened = true;
    const vorbis_info* info = vk_tremor_ov_info(m_file, -1);
    if (!info) {
        close();
        return -9;
    }
    if (info->channels > 2 || info->channels < 1) {
        close();
        return -10;
    }
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    return 1;
}

int SoundDecoderOgg::decode(SoundBlock& block)
{
    block = SoundBlock {};
    // Set first, so that a closed stream and a failed buffer allocation both end playback
    // normally.
    block.result = kEndOfStream;
    if (!m_opened || m_closed || m_channels < 1)
        return block.result;
    // The buffer takes 40960 values, or 81920 bytes, far more than the 8192 bytes asked for below.
    block.buffer = WaveBuffer::create(kBlockCapacity);
    if (!block.buffer)
        return block.result;

    int bitstream = 0;
    long n;
    {
        TremorArenaScope scope(m_arena);
        n = vk_tremor_ov_read(
            m_file, reinterpret_cast<char*>(block.buffer->samples()), kMaxOggBytes, &bitstream);
    }
    if (n == 0)
        return block.result;
    block.result = static_cast<int>(n);
    if (n < 0)
        return block.result;
    block.channelCode = m_channels == 1 ? kChannelMono : kChannelStereo;
    // Tremor counts bytes of 16-bit output: 4096 bytes are 2048 values, or 1024 stereo frames.
    block.sampleCount = block.sourceSampleCount = static_cast<int>(n / 2);
    block.buffer->setLength(block.sampleCount);
    return block.result;
}

int SoundDecoderOgg::seek(float seconds)
{
    if (!m_opened || m_closed)
        return -7;
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    // NaN, infinite and negative times go to the start; converting NaN or infinity to an integer
    // would be undefined.
    const ogg_int64_t target = std::isfinite(ms) && ms > 0 ? static_cast<ogg_int64_t>(ms) : 0;
    TremorArenaScope scope(m_arena);
    const int error = vk_tremor_ov_time_seek(m_file, target);
    return error == 0 ? 0 : mapError(error);
}

int SoundDecoderOgg::close()
{
    if (m_opened && !m_closed) {
        TremorArenaScope scope(m_arena);
        // Clears what the structure refers to before the structure itself is freed. A repeated
        // close skips both.
        vk_tremor_ov_clear(m_file);
        m_arena->free(m_file);
        m_file = nullptr;
    }
    m_closed = true;
    m_opened = false;
    return 1;
}

} // namespace vk::sound::decoder
