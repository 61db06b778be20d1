#include "engine/render/ImageResource.h"

#include "engine/crypto/PayloadCheck.h"
#include "engine/file/Path.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Image.h"

namespace zek::render {

ImageResource::ImageResource(std::string path)
    : Resource(std::move(path))
{
}

ImageResource::~ImageResource() = default;

bool ImageResource::load()
{
    if (file::extensionOf(path()) == ".bin") {
        // The bytes are decrypted in the buffer itself, so the buffer is the
        // resource's own here (nothing reads it in place before upload).
        Bytes& buffer = *bytes();
        if (buffer.size() < 2) {
            clearData();
            return false;
        }
        if (crypto::verifyAndDecryptPayload(file::fileStem(path()), buffer) >= 0) {
            setData(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        }
    }
    if (data() != nullptr && size() > 0) {
        m_bitmap = decodeImage(data(), size());
    }
    clearData();
    return m_bitmap != nullptr;
}

void ImageResource::upload(resource::ResourceManager& manager, Renderer& renderer)
{
    m_image = std::make_shared<Image>();
    if (m_bitmap) {
        m_image->uploadBitmap(renderer, *m_bitmap);
        m_bitmap.reset();
        m_memorySize = static_cast<std::uint32_t>(m_image->width()) * static_cast<std::uint32_t>(m_image->height()) * 4u;
    }
    Resource::upload(manager, renderer);
}

} // namespace zek::render
