#pragma once
// Converts a toolkit image into an engine RGBA bitmap.

#include <memory>

class wxImage;

namespace zek::render {
class Bitmap;
}

namespace zek::platform::wx {

// RGBA pixels of the image, or empty when the image is not valid. Alpha comes
// from the image's alpha channel; without one it is 255, except that pixels
// equal to the image's mask colour become (0x7F, 0x7F, 0x7F, 0).
std::shared_ptr<render::Bitmap> toBitmap(const wxImage& image);

} // namespace zek::platform::wx
