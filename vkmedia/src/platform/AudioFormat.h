#pragma once

// The format of a render stream as the device mixes it: what the output's
// conversion needs to know (tag, channels, rate, sample width, and for the
// extensible tag the sample kind).

#include <cstdint>

namespace vk::platform {

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

enum class SubFormat : std::uint8_t { kNone, kPcm, kFloat, kUnknown };

struct AudioFormat {
    std::uint16_t tag = kFormatPcm;
    std::uint16_t channels = 2;
    std::uint32_t rate = 48000;
    std::uint32_t avgBytesPerSec = 48000 * 4;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t cbSize = 0;
    SubFormat subFormat = SubFormat::kNone;

    // Interleaved integer or float samples of bits width.
    static AudioFormat make(
        std::uint16_t tag, int channels, int rate, int bits, SubFormat sub = SubFormat::kNone)
    {
        AudioFormat f;
        f.tag = tag;
        f.channels = static_cast<std::uint16_t>(channels);
        f.rate = static_cast<std::uint32_t>(rate);
        f.bitsPerSample = static_cast<std::uint16_t>(bits);
        f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
        f.avgBytesPerSec = f.rate * f.blockAlign;
        f.cbSize = tag == kFormatExtensible ? 22 : 0;
        f.subFormat = tag == kFormatExtensible ? sub : SubFormat::kNone;
        return f;
    }

    bool isFloat() const
    {
        return tag == kFormatFloat || (tag == kFormatExtensible && subFormat == SubFormat::kFloat);
    }
    bool isPcm() const
    {
        return tag == kFormatPcm || (tag == kFormatExtensible && subFormat == SubFormat::kPcm);
    }
};

} // namespace vk::platform
