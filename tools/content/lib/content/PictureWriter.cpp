/*
 * Builds an uncompressed 32-bit BMP in memory: a 14-byte file header, a 40-byte info header, then
 * the pixels from byte 54 on.
 */
#include "content/PictureWriter.h"

namespace content {

// Reads width * height entries of rgba without checking its size, so the caller must supply at
// least that many.
std::vector<std::uint8_t> writeBmp(int width, int height, const std::vector<std::uint32_t>& rgba)
{
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(width * height * 4);
    std::vector<std::uint8_t> out;
    const auto u16 = [&](std::uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    // Low half first, so values are little-endian on any host.
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(14 + 40 + pixelBytes);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height)); // rows stored bottom to top
    u16(1);
    u16(32); // stored B, G, R, A
    u32(0);
    u32(pixelBytes);
    u32(2835);
    u32(2835);
    u32(0); // colours used
    u32(0); // important colours
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const std::uint32_t pixel = rgba[static_cast<std::size_t>(row * width + column)];
            // A pixel 0x80112233 goes out as the bytes 11, 22, 33, 80.
            out.push_back((pixel >> 16) & 0xFF);
            out.push_back((pixel >> 8) & 0xFF);
            out.push_back(pixel & 0xFF);
            out.push_back(pixel >> 24);
        }
    }
    return out;
}

} // namespace content
