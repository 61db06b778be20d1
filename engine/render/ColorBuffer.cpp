/*
 * Gives a render target its colour texture and attaches it to the framebuffer bound at that
 * moment.
 */
#include "engine/render/ColorBuffer.h"

#include "engine/render/Renderer.h"

namespace zek::render {

void ColorBuffer::allocate(Renderer& renderer, glm::ivec2 size)
{
    if (!image()) {
        auto made = std::make_shared<Image>();
        made->upload(renderer, m_format, size, nullptr, false);
        setImage(std::move(made));
    } else if (image()->size() != size) {
        // Image::upload makes a name only once, so existing attachments stay valid. An image left
        // at 0x0 by an unready renderer is also retried here.
        image()->upload(renderer, m_format, size, nullptr, false);
    }
}

void ColorBuffer::attachColor(Renderer& renderer, int32_t index)
{
    if (renderer.isReady()) {
        renderer.gl().framebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index), GL_TEXTURE_2D, imageName(), 0);
    }
}

} // namespace zek::render
