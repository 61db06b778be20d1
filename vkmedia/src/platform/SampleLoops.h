#pragma once

// The per-sample loops of the sound path, written so that the compiler
// vectorises them at the build's -O2 (see the source): each gives exactly the
// values of the plain loop it replaces (the same float operations in the same
// order per sample; conversions truncate).

#include <cstdint>

namespace vk::platform::loops {

// samples[i] := trunc(gain × samples[i]), held to the 16-bit range.
void scale(std::int16_t* __restrict samples, int count, float gain);

// Interleaved stereo values: left × g, right × h, truncated (|g|, |h| ≤ 1).
void panStereo(const std::int16_t* __restrict in, std::int16_t* __restrict out, int values, float g, float h);

// Mono values into stereo frames: (s × g, s × h), truncated (|g|, |h| ≤ 1).
void panMono(const std::int16_t* __restrict in, std::int16_t* __restrict out, int count, float g, float h);

// mix[i] += the 16-bit value at bytes + 2i, scaled to -1..1 (as readSample reads it).
void addPcm16(const std::uint8_t* __restrict bytes, float* __restrict mix, int values);

// 16-bit values of mix (as writeSample writes them: clamped to -1..1, scaled
// by 32768, rounded half away from zero, held to the 16-bit range).
void writePcm16(const float* __restrict mix, std::uint8_t* __restrict bytes, int values);

} // namespace vk::platform::loops
