#pragma once
// A decoded picture uploaded into a new engine image on the window (render) thread.

#include <memory>

namespace zek::render {
class Image;
class Renderer;
} // namespace zek::render

namespace kren::render {

class Image;

// The picture as an RGBA bitmap (matToBitmap) uploaded into a new engine image;
// empty for an empty picture or one the conversion refuses.
std::shared_ptr<zek::render::Image> makeImage(zek::render::Renderer& renderer, const Image& picture);

} // namespace kren::render
