#pragma once
// A picture file as a resource: the loader thread checks and decrypts ".bin"
// payloads and decodes the picture into a bitmap; the render thread uploads the
// bitmap into an image and drops it. A missing or undecodable file ends loaded
// with an empty image (no GL texture) and a memory size of 0.

#include "engine/resource/Resource.h"

#include <atomic>
#include <memory>

namespace zek::crypto {
struct PayloadSettings;
}

namespace zek::render {

class Bitmap;
class Image;

class ImageResource : public resource::Resource {
public:
    explicit ImageResource(std::string path);
    ~ImageResource() override;

    // Loader thread: payload step for ".bin" (exact, case-sensitive), decode,
    // then the file bytes are dropped. Answers whether a bitmap was made.
    bool load() override;
    // Render thread: a new image, with the bitmap's pixels when there is one.
    void upload(resource::ResourceManager& manager, Renderer& renderer) override;
    std::uint32_t getMemorySize() const override { return m_memorySize; }
    // Requesting thread: takes the manager's payload settings.
    void onRequested(resource::ResourceManager& manager) override;

    const std::shared_ptr<Image>& image() const { return m_image; }
    // Whether the load made a bitmap (any thread, once loaded).
    bool decoded() const { return m_decoded.load(std::memory_order_acquire); }
    const std::shared_ptr<Bitmap>& bitmap() const { return m_bitmap; }

private:
    // Empty until requested through a manager: the defaults then.
    std::shared_ptr<const crypto::PayloadSettings> m_payloadSettings;
    std::shared_ptr<Bitmap> m_bitmap; // from load to upload only
    std::shared_ptr<Image> m_image;
    std::uint32_t m_memorySize = 0;
    std::atomic<bool> m_decoded { false };
};

} // namespace zek::render
