#pragma once

// Writes pictures the engine's image decoder reads: a 32-bit BMP of RGBA
// pixels. The content compiler packs its generated textures and masks with
// it; tests use it wherever they need a real picture file.

#include <cstdint>
#include <vector>

namespace content {

// A 32-bit BMP of the given pixels (rows top to bottom, each 0xAABBGGRR, so
// bytes R, G, B, A in memory).
std::vector<std::uint8_t> writeBmp(int width, int height, const std::vector<std::uint32_t>& rgba);

} // namespace content
