#pragma once
// Turns a toolkit image into an engine bitmap of RGBA pixels. The alpha channel
// is taken when the image has one; otherwise the mask colour (when set) becomes
// transparent grey (0x7F, 0x7F, 0x7F, 0), and every other pixel is opaque.

#include <memory>

class wxImage;

namespace zek::render {
class Bitmap;
}

namespace zek::platform::wx {

// Empty when the image is not valid.
std::shared_ptr<render::Bitmap> toBitmap(const wxImage& image);

} // namespace zek::platform::wx
