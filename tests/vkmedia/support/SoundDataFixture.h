#pragma once

// Small sound files built in memory for the engine tests: 16-bit PCM RIFF
// WAVE and the ".vcd" container with a loop entry (no scramble seed), and
// signals that never pass through 0, so that a test can drop the silence an
// output adds between blocks and compare the rest value by value.

#include <cstdint>
#include <cstring>
#include <vector>

namespace vktest {

inline void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void putBe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A RIFF WAVE file of interleaved 16-bit samples.
inline std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(rate), 4);
    putLe(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    putLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    putLe(out, 16, 2);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    putLe(out, dataBytes, 4);
    for (std::int16_t s : samples)
        putLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// A ".vcd" container (version 2) with one loop entry in front of payload.
inline std::vector<std::uint8_t> makeVcd(
    const std::vector<std::uint8_t>& payload, std::uint32_t loopEnd, std::uint32_t loopStart)
{
    std::vector<std::uint8_t> out { 'V', 'C', 'D', 0 };
    putBe(out, 2, 2); // version
    putBe(out, 1, 2); // entries
    putBe(out, 12 + 16, 4); // header size
    putBe(out, 1, 4); // loop entry
    putBe(out, loopEnd, 4);
    putBe(out, loopStart, 4);
    putBe(out, 0, 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Frame f of a stereo test signal: left rises from 2000 in steps of 8 and
// wraps every 2000 frames, right is its negative; never 0 on either side.
inline std::int16_t rampLeft(int f)
{
    return static_cast<std::int16_t>(2000 + (f % 2000) * 8);
}

inline std::vector<std::int16_t> stereoRamp(int frames)
{
    std::vector<std::int16_t> out;
    for (int f = 0; f < frames; ++f) {
        out.push_back(rampLeft(f));
        out.push_back(static_cast<std::int16_t>(-rampLeft(f)));
    }
    return out;
}

inline std::vector<std::int16_t> constantStereo(int frames, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, value);
}

// The frames of interleaved stereo that are not silent on both sides.
inline std::vector<std::int16_t> dropSilence(const std::vector<std::int16_t>& values)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        if (values[i] != 0 || values[i + 1] != 0) {
            out.push_back(values[i]);
            out.push_back(values[i + 1]);
        }
    return out;
}

} // namespace vktest
