#pragma once
// Sound files made in a test: a stereo RIFF WAVE file of one constant sample at the memory output's rate,
// and its bytes as the text a memory file holds.

#include "content/WavWriter.h"

#include <vkmedia/SoundOutputDevice.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krentest {

inline std::vector<std::uint8_t> constantWav(int frames, std::int16_t value)
{
    std::vector<std::int16_t> samples(static_cast<size_t>(frames) * 2, value);
    return content::writeWavPcm(samples, 2, vk::sound::SoundOutputDevice::kMemoryRate);
}

inline std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace krentest
