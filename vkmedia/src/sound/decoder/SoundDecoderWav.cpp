/*
 * Finds the format and the samples of a WAVE payload and hands them out block by block without
 * copying the payload, which must outlive decoding. open walks the chunks and stores the format
 * and data range only once both have been found and checked. decode copies PCM frames or expands
 * one IMA block at m_offset, then moves m_offset past the bytes used. seek sets m_offset from a
 * time, and close empties the data range so that decode answers kEndOfStream.
 */
#include "sound/decoder/SoundDecoderWav.h"

#include "sound/decoder/ImaAdpcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk::sound::decoder {

namespace {

// Put together from single bytes, so neither the alignment of p nor the host's byte order matters.
std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p)
{
    // The top byte is widened first, because as a plain int a value of 128 or more would be
    // shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Bytes a PCM decode hands out at most.
constexpr int kMaxPcmBytes = 8192;

struct Format {
    int rate = 0;
    int channels = 0;
    int blockAlign = 0;
    bool ima = false;
};

// The format of a "fmt " chunk when it is one the decoder plays.
bool acceptFormat(const std::uint8_t* data, std::uint32_t size, Format& out)
{
    // The fields read below end at byte 16, with the bit depth at offset 14.
    if (size < 16)
        return false;
    const int tag = u16(data);
    const int channels = u16(data + 2);
    const std::uint32_t rate = u32(data + 4);
    const int blockAlign = u16(data + 12);
    const int bits = u16(data + 14);
    // A rate of 0 would make every seek and every duration divide by zero.
    if ((channels != 1 && channels != 2) || rate == 0 || rate > 0x7fffffff)
        return false;
    if (tag == 1) {
        // Stereo must have a blockAlign of 4 and mono 2, so decode can divide by it and count
        // whole frames.
        if (bits != 16 || blockAlign != 2 * channels)
            return false;
        out = Format { static_cast<int>(rate), channels, blockAlign, false };
        return true;
    }
    if (tag == 17) {
        // A block must hold its headers, and its samples must fit one block buffer.
        const int frames = imaFramesPerBlock(blockAlign, channels);
        if (bits != 4 || frames < 1 || frames * channels > kBlockCapacity)
            return false;
        out = Format { static_cast<int>(rate), channels, blockAlign, true };
        return true;
    }
    return false;
}

} // namespace

int SoundDecoderWav::open(const std::uint8_t* payload, int size)
{
    m_payload = payload;
    m_size = size;
    if (!payload || size <= 12)
        return -17;

    Format format;
    bool haveFormat = false;
    const std::uint8_t* data = nullptr;
    std::int64_t dataSize = 0;
    bool haveData = false;

    // Chunks start behind the 12-byte RIFF header. The position has 64 bits, so a chunk size near
    // 4 GiB cannot wrap it.
    std::int64_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = payload + pos;
        const std::uint32_t chunkSize = u32(chunk + 4);
        const std::int64_t left = size - (pos + 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            Format f;
            // A "fmt " chunk that is cut off or not playable is passed over and leaves an earlier
            // accepted one in force.
            if (chunkSize <= left && acceptFormat(chunk + 8, chunkSize, f)) {
                format = f;
                haveFormat = true;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            haveData = true;
            data = chunk + 8;
            // The size field is signed in this format's readers; a data chunk
            // longer than the payload is cut to what is there.
            dataSize = static_cast<std::int32_t>(chunkSize);
            if (dataSize > left)
                dataSize = left;
        }
        // Chunks are padded to even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        pos += 8 + static_cast<std::int64_t>(chunkSize) + (chunkSize & 1);
    }
    if (!haveFormat)
        return -17;
    if (!haveData)
        return -18;
    if (dataSize < 0)
        return -19;

    m_rate = format.rate;
    m_channels = format.channels;
    m_blockAlign = format.blockAlign;
    m_ima = format.ima;
    m_data = data;
    m_dataSize = static_cast<int>(dataSize);
    m_offset = 0;
    return 1;
}

int SoundDecoderWav::decode(SoundBlock& block)
{
    block = SoundBlock {};
    block.result = kEndOfStream;
    if (m_offset >= m_dataSize || m_blockAlign <= 0)
        return block.result;
    block.buffer = WaveBuffer::create(kBlockCapacity);
    if (!block.buffer)
        return block.result;
    block.channelCode = m_channels == 2 ? kChannelStereo : kChannelMono;

    const int left = m_dataSize - m_offset;
    if (!m_ima) {
        // Whole frames only: stereo gives at most 8192 / 4 = 2048 frames, and with 10 bytes left
        // it gives 2 frames and never plays the last 2 bytes.
        const int frames = std::min(kMaxPcmBytes / m_blockAlign, left / m_blockAlign);
        if (frames < 1)
            return block.result;
        const int n = frames * m_blockAlign;
        std::memcpy(block.buffer->samples(), m_data + m_offset, static_cast<std::size_t>(n));
        m_offset += n;
        block.result = n;
        block.sampleCount = block.sourceSampleCount = n / 2;
        block.buffer->setLength(n / 2);
        return block.result;
    }

    // An incomplete last block is not decoded; it counts as the end.
    if (left < m_blockAlign)
        return block.result;
    const int frames = decodeImaBlock(
        m_data + m_offset, m_blockAlign, m_channels, block.buffer->samples(), block.buffer->capacity());
    // A block that decodeImaBlock refuses also ends playback, and m_offset stays in front of it.
    if (frames < 1)
        return block.result;
    m_offset += m_blockAlign;
    block.sampleCount = block.sourceSampleCount = frames * m_channels;
    // The result counts decoded bytes, not the bytes read: 505 stereo frames are 1010 values and
    // 2020 bytes.
    block.result = 2 * block.sampleCount;
    block.buffer->setLength(block.sampleCount);
    return block.result;
}

int SoundDecoderWav::seek(float seconds)
{
    // Written as a negation so that NaN also goes to the start.
    if (!(seconds > 0.0f)) {
        m_offset = 0;
        return 1;
    }
    double units;
    if (!m_ima) {
        units = std::trunc(static_cast<double>(m_rate) * seconds);
    } else {
        const int frames = imaFramesPerBlock(m_blockAlign, m_channels);
        // IMA can be entered only at a block header, so the time is rounded down to a whole block:
        // at 22050 Hz and 505 frames per block, 1 second lands on block 43.
        units = frames > 0 ? std::trunc(seconds / (static_cast<double>(frames) / m_rate)) : 0.0;
    }
    const double offset = units * m_blockAlign;
    // Compared as a double before the cast, since a late time may not fit an int. Times past the
    // end make the next decode answer kEndOfStream.
    m_offset = offset >= m_dataSize ? m_dataSize : static_cast<int>(offset);
    return 1;
}

int SoundDecoderWav::close()
{
    m_dataSize = 0;
    m_offset = 0;
    return 1;
}

} // namespace vk::sound::decoder
