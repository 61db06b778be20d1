/*
 * Copies an image pixel by pixel into a newly made bitmap, choosing each alpha from the alpha
 * plane, the mask colour or full opacity.
 */
#include "engine/platform/wx/ToBitmap.h"

#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"

#include <wx/image.h>

namespace zek::platform::wx {

std::shared_ptr<render::Bitmap> toBitmap(const wxImage& image)
{
    if (!image.IsOk()) {
        return {};
    }
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // The new pixels are uninitialised, so the loop below has to write every one. A size beyond
    // makeBitmap's limit throws instead of giving an empty result.
    auto bitmap = render::makeBitmap({ width, height });
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    // An alpha channel takes precedence: the mask is then ignored.
    const bool masked = alpha == nullptr && image.HasMask();
    const unsigned char maskRed = masked ? image.GetMaskRed() : 0;
    const unsigned char maskGreen = masked ? image.GetMaskGreen() : 0;
    const unsigned char maskBlue = masked ? image.GetMaskBlue() : 0;
    render::Pixel* out = bitmap->pixels();
    const size_t count = bitmap->pixelCount();
    for (size_t i = 0; i < count; ++i) {
        // Colour is packed three bytes to a pixel and alpha lies in its own plane, so pixel 2
        // reads rgb[6] to rgb[8] and alpha[2].
        render::Pixel pixel { rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255 };
        if (alpha != nullptr) {
            pixel.a = alpha[i];
        } else if (masked && pixel.r == maskRed && pixel.g == maskGreen && pixel.b == maskBlue) {
            pixel = { 0x7F, 0x7F, 0x7F, 0 };
        }
        out[i] = pixel;
    }
    return bitmap;
}

} // namespace zek::platform::wx
