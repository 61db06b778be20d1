/*
 * Converts single samples between device bytes and floats, choosing the layout by sample type and
 * bit depth. Integers are divided by half their range on reading, and on writing multiplied by it,
 * rounded and held to the range. Multi-byte values go through memcpy or byte by byte, so p needs
 * no alignment.
 */
#include "platform/SampleCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk::platform {

float readSample(const std::uint8_t* p, const AudioFormat& format)
{
    if (format.isFloat() && format.bitsPerSample == 32) {
        float v;
        std::memcpy(&v, p, 4);
        // NaN or infinity becomes silence, as either would spoil any sum it is added to.
        return std::isfinite(v) ? v : 0.0f;
    }
    if (!format.isPcm())
        return 0.0f;
    switch (format.bitsPerSample) {
    case 8:
        // 8-bit PCM is unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v / 32768.0f;
    }
    case 24: {
        // The bytes fill the top of the word so that the shift back down carries the sign: FF FF
        // FF becomes FFFFFF00, then -1.
        const std::int32_t v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16
                                   | std::uint32_t(p[2]) << 24)
            >> 8;
        return static_cast<float>(v / 8388608.0);
    }
    case 32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v / 2147483648.0);
    }
    default:
        return 0.0f;
    }
}

void writeSample(std::uint8_t* p, float value, const AudioFormat& format)
{
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    if (format.isFloat() && format.bitsPerSample == 32) {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
        return;
    }
    if (!format.isPcm())
        return;
    switch (format.bitsPerSample) {
    case 8:
        p[0] = static_cast<std::uint8_t>(std::clamp(std::lround(v * 128.0) + 128, 0L, 255L));
        break;
    case 16: {
        // Full scale is uneven: 1.0 rounds to 32768 and is held to 32767, while -1.0 gives exactly
        // -32768.
        const auto s = static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
        std::memcpy(p, &s, 2);
        break;
    }
    case 24: {
        const auto s = static_cast<std::int32_t>(std::clamp(std::lround(v * 8388608.0), -8388608L, 8388607L));
        p[0] = static_cast<std::uint8_t>(s);
        p[1] = static_cast<std::uint8_t>(s >> 8);
        p[2] = static_cast<std::uint8_t>(s >> 16);
        break;
    }
    case 32: {
        // Uses llround because 2147483648, the result for 1.0, does not fit a 32-bit long.
        const auto s = static_cast<std::int32_t>(
            std::clamp(std::llround(v * 2147483648.0), -2147483648LL, 2147483647LL));
        std::memcpy(p, &s, 4);
        break;
    }
    default:
        break;
    }
}

} // namespace vk::platform
