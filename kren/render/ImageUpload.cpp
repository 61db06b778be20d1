/*
 * Turns a decoded picture into an engine bitmap and uploads that into a new engine image; both
 * refusals return before an image exists, so a caller gets either an uploaded image or an empty
 * pointer.
 */
#include "kren/render/ImageUpload.h"

#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "kren/render/Image.h"
#include "kren/render/ImageBridge.h"

namespace kren::render {

std::shared_ptr<zek::render::Image> makeImage(zek::render::Renderer& renderer, const Image& picture)
{
    if (picture.picture().empty()) {
        return {};
    }
    const std::shared_ptr<zek::render::Bitmap> bitmap = matToBitmap(picture.picture());
    if (!bitmap) {
        return {};
    }
    auto image = std::make_shared<zek::render::Image>();
    image->uploadBitmap(renderer, *bitmap);
    return image;
}

} // namespace kren::render
