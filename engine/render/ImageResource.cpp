/*
 * Turns file bytes into a bitmap in load and the bitmap into a GL image in upload. The three steps
 * run in order: onRequested, load, then upload.
 */
#include "engine/render/ImageResource.h"

#include "engine/crypto/PayloadCheck.h"
#include "engine/file/Path.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Image.h"
#include "engine/resource/ResourceManager.h"

namespace zek::render {

ImageResource::ImageResource(std::string path)
    : Resource(std::move(path))
{
}

ImageResource::~ImageResource() = default;

void ImageResource::onRequested(resource::ResourceManager& manager)
{
    // load receives no manager, so the settings it needs are kept here beforehand.
    m_payloadSettings = manager.payloadSettings();
}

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
        const crypto::PayloadSettings& settings
            = m_payloadSettings ? *m_payloadSettings : crypto::PayloadSettings::defaults();
        if (crypto::verifyAndDecryptPayload(file::fileStem(path()), buffer, settings) >= 0) {
            // Pointer and size are taken again from the buffer, since decryption has worked on it.
            setData(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        }
    }
    if (data() != nullptr && size() > 0) {
        m_bitmap = decodeImage(data(), size());
    }
    clearData();
    // The release store pairs with the acquire in decoded(), so a thread that reads true also sees
    // the writes made before it.
    m_decoded.store(m_bitmap != nullptr, std::memory_order_release);
    return m_bitmap != nullptr;
}

void ImageResource::upload(resource::ResourceManager& manager, Renderer& renderer)
{
    m_image = std::make_shared<Image>();
    if (m_bitmap) {
        m_image->uploadBitmap(renderer, *m_bitmap);
        m_bitmap.reset();
        // Four bytes per pixel without mipmaps: 256x256 counts as 262144. If the renderer was not
        // ready, the width and height are 0 and so is this.
        m_memorySize = static_cast<std::uint32_t>(m_image->width())
            * static_cast<std::uint32_t>(m_image->height()) * 4u;
    }
    Resource::upload(manager, renderer);
}

} // namespace zek::render
