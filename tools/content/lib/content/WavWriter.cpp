/*
 * Builds wave files in memory, with numbers stored low byte first. The PCM and ADPCM writers each
 * make a format chunk and a data chunk and pass both to the same RIFF assembler. ADPCM samples
 * first go through a per-channel encoder whose state follows what a decoder would hold.
 */
#include "content/WavWriter.h"

#include <algorithm>

namespace content {

namespace {

constexpr int kStepTable[89] = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
    50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408,
    449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499,
    2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635,
    13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767 };
// Indexed by the nibble's three magnitude bits: magnitudes 0 to 3 shrink the step slowly, larger
// ones grow it fast.
constexpr int kIndexTable[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The state of one channel. index stays within 0..88, the bounds of kStepTable.
struct Encoder {
    int predictor = 0;
    int index = 0;

    // Chooses the nibble nearest to sample and moves the state as the decoder will.
    int encode(int sample)
    {
        const int step = kStepTable[index];
        int diff = sample - predictor;
        int nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        // Successive halving of the step picks the magnitude bits. With predictor 0, index 0 (step
        // 7) and sample 10: 10 >= 7 sets 4 and leaves 3, 3 >= 3 sets 2 and leaves 0, so the nibble
        // is 6.
        int s = step;
        if (diff >= s) {
            nibble |= 4;
            diff -= s;
        }
        s >>= 1;
        if (diff >= s) {
            nibble |= 2;
            diff -= s;
        }
        s >>= 1;
        if (diff >= s)
            nibble |= 1;

        // Rebuilds the difference from the nibble alone, with the same truncating shifts.
        // Continuing the example: 0 + 3 + 7 = 10, so the predictor becomes 10 and the index 6.
        // Using the real sample as predictor instead would let the decoder drift away from the
        // encoder.
        int delta = step >> 3;
        if (nibble & 1)
            delta += step >> 2;
        if (nibble & 2)
            delta += step >> 1;
        if (nibble & 4)
            delta += step;
        predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
        index = std::clamp(index + kIndexTable[nibble & 7], 0, 88);
        return nibble;
    }
};

} // namespace

int imaFramesPerBlock(int blockAlign, int channels)
{
    if (channels < 1 || blockAlign < 4 * channels)
        return 0;
    // Each channel has a 4-byte header that holds one sample, then 4-byte groups of 8 samples; a
    // partial group is dropped. For 1024 bytes in stereo: 1016 / 8 = 127 groups, 127 * 8 + 1 =
    // 1017 frames.
    return (blockAlign - 4 * channels) / (4 * channels) * 8 + 1;
}

std::vector<std::uint8_t> wavFormatBytes(const WavFormat& format)
{
    std::vector<std::uint8_t> out;
    put16(out, format.tag);
    put16(out, format.channels);
    put32(out, format.rate);
    // A PCM block is one frame, so 44100 Hz with 4-byte blocks gives 176400 bytes a second. ADPCM
    // spreads a block over its frames; the 64-bit product keeps rate times blockAlign from
    // overflowing, and a block too small for any frame gives 0.
    const int frames = format.tag == 17 ? imaFramesPerBlock(format.blockAlign, format.channels) : 1;
    put32(out,
        frames > 0 ? static_cast<std::uint32_t>(std::uint64_t(format.rate) * format.blockAlign / frames) : 0);
    put16(out, format.blockAlign);
    put16(out, format.bitsPerSample);
    return out;
}

std::vector<std::uint8_t> writeRiffWave(std::span<const WavChunk> chunks)
{
    std::vector<std::uint8_t> out = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    for (const WavChunk& chunk : chunks) {
        // Ids are cut or padded with spaces to four characters.
        for (int i = 0; i < 4; ++i)
            out.push_back(
                i < static_cast<int>(chunk.id.size()) ? static_cast<std::uint8_t>(chunk.id[i]) : ' ');
        put32(out, static_cast<std::uint32_t>(chunk.data.size()));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() & 1)
            out.push_back(0);
    }
    // Counts all bytes after the size field, pad bytes included, so it can only be filled in once
    // the chunks are written.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return out;
}

std::vector<std::uint8_t> writeWavPcm(std::span<const std::int16_t> samples, int channels, int rate)
{
    const WavFormat format { 1, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
        static_cast<std::uint16_t>(2 * channels), 16 };
    std::vector<std::uint8_t> data;
    data.reserve(samples.size() * 2);
    for (std::int16_t s : samples)
        put16(data, static_cast<std::uint16_t>(s));
    const WavChunk chunks[] = { { "fmt ", wavFormatBytes(format) }, { "data", std::move(data) } };
    return writeRiffWave(chunks);
}

std::vector<std::uint8_t> encodeImaAdpcm(std::span<const std::int16_t> samples, int channels, int blockAlign)
{
    std::vector<std::uint8_t> out;
    const int perBlock = imaFramesPerBlock(blockAlign, channels);
    if (perBlock < 1 || channels < 1 || channels > 2)
        return out;
    // An incomplete last frame is dropped; reads past the end give silence.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    auto sample = [&](std::size_t frame, int ch) -> int {
        return frame < frames ? samples[frame * channels + ch] : 0;
    };
    // Lives outside the block loop because the step index carries over from block to block, while
    // the predictor is set anew in each.
    Encoder state[2];
    for (std::size_t first = 0; first < frames; first += static_cast<std::size_t>(perBlock)) {
        const std::size_t blockStart = out.size();
        for (int ch = 0; ch < channels; ++ch) {
            // The header stores this sample exactly, so the nibbles begin with the frame after it.
            state[ch].predictor = sample(first, ch);
            put16(out, static_cast<std::uint16_t>(state[ch].predictor));
            out.push_back(static_cast<std::uint8_t>(state[ch].index));
            out.push_back(0);
        }
        // Channels alternate in runs of 4 bytes, 8 samples each.
        const int groups = (perBlock - 1) / 8;
        for (int g = 0; g < groups; ++g) {
            const std::size_t base = first + 1 + 8 * static_cast<std::size_t>(g);
            for (int ch = 0; ch < channels; ++ch)
                for (int b = 0; b < 4; ++b) {
                    // The earlier sample goes into the low nibble and must be encoded first, since
                    // each call advances the state.
                    const int low = state[ch].encode(sample(base + 2 * b, ch));
                    const int high = state[ch].encode(sample(base + 2 * b + 1, ch));
                    out.push_back(static_cast<std::uint8_t>(low | (high << 4)));
                }
        }
        // Bytes of a block beyond its last whole group are unused.
        out.resize(blockStart + static_cast<std::size_t>(blockAlign), 0);
    }
    return out;
}

std::vector<std::uint8_t> writeWavImaAdpcm(
    std::span<const std::int16_t> samples, int channels, int rate, int blockAlign)
{
    const WavFormat format { 17, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
        static_cast<std::uint16_t>(blockAlign), 4 };
    const WavChunk chunks[]
        = { { "fmt ", wavFormatBytes(format) }, { "data", encodeImaAdpcm(samples, channels, blockAlign) } };
    return writeRiffWave(chunks);
}

} // namespace content
