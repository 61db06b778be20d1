#pragma once

// A Y'CbCr picture in the shape th_decode_ycbcr_out hands out, filled by a
// function of (plane, x, y), and an independent statement of the studio-range
// conversion for checking converted pixels.

#include <theora/codec.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vktest {

struct TestPicture {
    TestPicture(int width, int height, int shiftX, int shiftY,
        const std::function<std::uint8_t(int plane, int x, int y)>& fill, int padding = 8)
    {
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? width : (width + shiftX) >> shiftX;
            const int h = p == 0 ? height : (height + shiftY) >> shiftY;
            const int stride = w + padding; // rows wider than the picture, as the decoder's are
            planes[p].assign(static_cast<std::size_t>(stride) * h, 0xee);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    planes[p][static_cast<std::size_t>(y) * stride + x] = fill(p, x, y);
            image[p].width = w;
            image[p].height = h;
            image[p].stride = stride;
            image[p].data = planes[p].data();
        }
    }
    TestPicture(const TestPicture&) = delete;

    std::vector<unsigned char> planes[3];
    th_ycbcr_buffer image;
};

// R, G, B of one sample: 8192-scaled BT.601 studio-range coefficients,
// truncated, summed, shifted right by 13 and clamped.
inline std::array<int, 3> referenceRgb(int y, int cb, int cr)
{
    const int yv = static_cast<int>((y - 16) * 9535.988);
    auto clamp = [](int v) { return std::clamp(v >> 13, 0, 255); };
    return { clamp(yv + static_cast<int>((cr - 128) * 13074.932)),
        clamp(yv - static_cast<int>((cb - 128) * 3203.572) - static_cast<int>((cr - 128) * 6660.596)),
        clamp(yv + static_cast<int>((cb - 128) * 16531.956)) };
}

} // namespace vktest
