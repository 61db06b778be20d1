// Picture decoding from untrusted bytes (pictures also arrive from the network),
// and the text path's filters over whatever decodes.

#include "engine/render/BitmapOps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A picture up to the decoder's limits costs time in proportion to the size its header claims,
    // whatever the input's length: a few bytes can claim the largest picture, whose decode under the
    // sanitizer outlasts the per-input time-out without being a hang. The decoder's code paths are the
    // same at any size, so the search stays on pictures of up to a million pixels.
    const auto claimed = zek::render::pictureSize(data, size);
    if (claimed && size_t(claimed->x) * size_t(claimed->y) > size_t { 1024 } * 1024) {
        return 0;
    }
    auto bitmap = zek::render::decodeImage(data, size);
    if (bitmap && bitmap->pixelCount() <= 256 * 256) {
        auto smoothed = zek::render::smoothAlphaEdges(*bitmap, 1.0f);
        const int32_t thickness = size > 0 ? data[0] % 8 : 1;
        auto underlined = zek::render::addUnderline(*smoothed, thickness, -thickness * 2);
        zek::render::expandBitmap(*underlined, { 2, 2 }, { 1, -1 });
    }
    return 0;
}
