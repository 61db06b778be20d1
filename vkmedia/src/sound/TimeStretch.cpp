/*
 * Shortens or lengthens a block of interleaved 16-bit samples by overlapping parts of it with
 * linear crossfades. The arithmetic is in frames of one value per channel, while count, capacity
 * and the answer are in values. A speed above 1 makes the whole result a single crossfade; one
 * below 1 plays the block e times, each pass overlapping the next by c frames. FrameWriter keeps
 * the output position across those pieces.
 */
#include "sound/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk::sound {

namespace {

// Writes frames of `channels` values; every write is checked against the end.
class FrameWriter {
public:
    FrameWriter(std::int16_t* out, std::int64_t capacity, int channels)
        : m_out(out)
        , m_capacity(capacity)
        , m_channels(channels)
    {
    }

    void copy(const std::int16_t* source, std::int64_t from, std::int64_t to)
    {
        for (std::int64_t f = from; f < to; ++f)
            for (int c = 0; c < m_channels; ++c)
                put(source[f * m_channels + c]);
    }

    // frames a..a+n-1 faded out against frames b..b+n-1 faded in.
    void crossfade(const std::int16_t* source, std::int64_t a, std::int64_t b, std::int64_t n)
    {
        for (std::int64_t k = 0; k < n; ++k) {
            // Weights are computed per frame: a table of fixed size would be
            // overrun by the long crossfades of speeds just below 1.
            const float out = static_cast<float>(n - k) / static_cast<float>(n);
            const float in = static_cast<float>(k) / static_cast<float>(n);
            for (int c = 0; c < m_channels; ++c)
                put(weigh(source[(a + k) * m_channels + c], out, source[(b + k) * m_channels + c], in));
        }
    }

    void put(std::int16_t v)
    {
        if (m_written < m_capacity)
            m_out[m_written] = v;
        ++m_written;
    }

    static std::int16_t weigh(std::int16_t x, float wx, std::int16_t y, float wy)
    {
        // Each product is cut toward zero before the two are added.
        const int sum
            = static_cast<int>(static_cast<float>(x) * wx) + static_cast<int>(static_cast<float>(y) * wy);
        return static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    }

private:
    std::int16_t* m_out;
    std::int64_t m_capacity;
    int m_channels;
    std::int64_t m_written = 0;
};

} // namespace

int timeStretch(std::int16_t* destination, int capacity, const std::int16_t* source, float speed, int count,
    int channelCode)
{
    if (!destination || !source || count <= 0 || capacity <= 0)
        return 0;
    if (channelCode != 1 && channelCode != 2) {
        if (count > capacity)
            return 0;
        std::memcpy(destination, source, static_cast<std::size_t>(count) * 2);
        return count;
    }
    if (speed == 1.0f || !(speed > 0.0f) || !std::isfinite(speed))
        return 0;

    const int channels = channelCode == 1 ? 2 : 1;
    // An odd last value of a stereo block is left out: 7 values make 3 frames.
    const std::int64_t n = count / channels;
    if (n < 1)
        return 0;
    FrameWriter out(destination, capacity, channels);

    if (speed > 1.0f) {
        const auto d = static_cast<std::int64_t>(static_cast<float>(n) / speed);
        if (d < 1 || d * channels > capacity)
            return 0;
        // Output frame k mixes source frames k and n - d + k: 1000 frames at speed 1.25 give d =
        // 800, so frames 0 to 799 fade into frames 200 to 999.
        for (std::int64_t k = 0; k < d; ++k) {
            const float wStart = static_cast<float>(d - k) / static_cast<float>(d);
            const float wEnd = static_cast<float>(k) / static_cast<float>(d);
            for (int c = 0; c < channels; ++c)
                out.put(FrameWriter::weigh(
                    source[k * channels + c], wStart, source[(n - d + k) * channels + c], wEnd));
        }
        return static_cast<int>(d * channels);
    }

    const float target = static_cast<float>(n) / speed;
    // Checked as a float first, because a tiny speed can give a value too large to convert to an
    // integer.
    if (!(target < static_cast<float>(capacity) + 1.0f))
        return 0;
    const auto t = static_cast<std::int64_t>(target);
    if (t * channels > capacity)
        return 0;
    // e passes of n frames with e - 1 overlaps of c last e * n - (e - 1) * c frames; this is
    // solved for c. With n = 900 and speed 0.75, t is 1200, e is 2 and c is 600: 300 frames
    // copied, 600 crossfaded, 300 copied.
    const std::int64_t e = std::max<std::int64_t>(2, static_cast<std::int64_t>(std::ceil(1.0f / speed)));
    // Rounding c down can produce up to e - 2 frames beyond t; the answer stays t.
    const std::int64_t c = (e * n - t) / (e - 1);
    const std::int64_t k = n - c;

    out.copy(source, 0, k);
    out.crossfade(source, k, 0, c);
    for (std::int64_t r = 0; r < e - 2; ++r) {
        if (c < k)
            out.copy(source, c, k);
        out.crossfade(source, k, 0, c);
    }
    out.copy(source, c, n);
    return static_cast<int>(t * channels);
}

} // namespace vk::sound
