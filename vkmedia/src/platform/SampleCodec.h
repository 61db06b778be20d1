#pragma once

// Reads and writes one sample of a device format as a float in -1..1 (integer
// samples scaled by their full range, float samples as they are). Formats the
// device side does not know read as 0 and write nothing.

#include "platform/AudioFormat.h"

#include <cstdint>

namespace vk::platform {

float readSample(const std::uint8_t* p, const AudioFormat& format);
// Clamps to the format's range.
void writeSample(std::uint8_t* p, float value, const AudioFormat& format);

} // namespace vk::platform
