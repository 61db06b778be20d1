/*
 * Decodes one block of IMA ADPCM into interleaved 16-bit samples. Each channel starts from a
 * four-byte header with its first sample and its step index, so a block needs no earlier one. From
 * then on each nibble changes both values through step, which is why a channel's nibbles must be
 * taken in order.
 */
#include "sound/decoder/ImaAdpcm.h"

#include <algorithm>

namespace vk::sound::decoder {

namespace {

constexpr int kStepTable[89] = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
    50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408,
    449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499,
    2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635,
    13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767 };
constexpr int kIndexTable[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

struct Channel {
    int predictor;
    int index;
};

std::int16_t step(Channel& c, int nibble)
{
    const int s = kStepTable[c.index];
    // Each set bit adds its share of the step, and the eighth is always added: step 7 with nibble
    // 7 gives 0 + 1 + 3 + 7 = 11.
    int diff = s >> 3;
    if (nibble & 1)
        diff += s >> 2;
    if (nibble & 2)
        diff += s >> 1;
    if (nibble & 4)
        diff += s;
    c.predictor += (nibble & 8) ? -diff : diff;
    c.predictor = std::clamp(c.predictor, -32768, 32767);
    c.index = std::clamp(c.index + kIndexTable[nibble & 7], 0, 88);
    return static_cast<std::int16_t>(c.predictor);
}

} // namespace

int imaFramesPerBlock(int blockAlign, int channels)
{
    if (channels < 1 || blockAlign < 4 * channels)
        return 0;
    // One frame comes from the header and eight from each group of four bytes per channel;
    // leftover bytes are ignored. A stereo block of 1024 bytes gives 1016 / 8 * 8 + 1 = 1017.
    return (blockAlign - 4 * channels) / (4 * channels) * 8 + 1;
}

int decodeImaBlock(const std::uint8_t* block, int blockAlign, int channels, std::int16_t* out, int capacity)
{
    const int frames = imaFramesPerBlock(blockAlign, channels);
    if (frames < 1 || channels > 2 || frames * channels > capacity)
        return -1;
    Channel state[2] = {};
    for (int ch = 0; ch < channels; ++ch) {
        const std::uint8_t* h = block + 4 * ch;
        state[ch].predictor = static_cast<std::int16_t>(h[0] | (h[1] << 8));
        state[ch].index = h[2];
        // A larger index would read past the 89 entries of the step table.
        if (state[ch].index > 88)
            return -1;
        out[ch] = static_cast<std::int16_t>(state[ch].predictor);
    }
    const int groups = (frames - 1) / 8;
    const std::uint8_t* data = block + 4 * channels;
    for (int g = 0; g < groups; ++g) {
        const int firstFrame = 1 + 8 * g;
        for (int ch = 0; ch < channels; ++ch) {
            // Channels alternate in runs of four bytes, low nibble first: in stereo, group 1 of
            // channel 1 starts at data byte 12 and fills frames 9 to 16.
            const std::uint8_t* run = data + (g * channels + ch) * 4;
            for (int b = 0; b < 4; ++b) {
                out[(firstFrame + 2 * b) * channels + ch] = step(state[ch], run[b] & 0x0f);
                out[(firstFrame + 2 * b + 1) * channels + ch] = step(state[ch], run[b] >> 4);
            }
        }
    }
    return frames;
}

} // namespace vk::sound::decoder
