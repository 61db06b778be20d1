// Picture decoding from untrusted bytes (pictures also arrive from the network),
// and the text path's filters over whatever decodes.

#include "engine/render/BitmapOps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bitmap = zek::render::decodeImage(data, size);
    if (bitmap && bitmap->pixelCount() <= 256 * 256) {
        auto smoothed = zek::render::smoothAlphaEdges(*bitmap, 1.0f);
        const int32_t thickness = size > 0 ? data[0] % 8 : 1;
        auto underlined = zek::render::addUnderline(*smoothed, thickness, -thickness * 2);
        zek::render::expandBitmap(*underlined, { 2, 2 }, { 1, -1 });
    }
    return 0;
}
