/*
 * Builds the framebuffer lazily: the setters only store buffers, and the first bind sizes them,
 * creates the framebuffer, makes it current and attaches them. Later binds only size the buffers
 * and bind again.
 */
#include "engine/render/RenderTarget.h"

#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Renderer.h"

namespace zek::render {

RenderTarget::~RenderTarget()
{
    if (m_framebuffer != 0 && m_gl != nullptr) {
        m_gl->deleteFramebuffers(1, &m_framebuffer);
    }
}

void RenderTarget::setColorBuffer(std::shared_ptr<ColorBuffer> buffer, size_t index)
{
    // Index 2 on an empty target grows the list to three, leaving slots 0 and 1 null; bind skips
    // those.
    if (index >= m_colors.size()) {
        m_colors.resize(index + 1);
    }
    m_colors[index] = std::move(buffer);
}

void RenderTarget::setDepthBuffer(std::shared_ptr<DepthBuffer> buffer)
{
    m_depth = std::move(buffer);
}

std::shared_ptr<ColorBuffer> RenderTarget::getColorBuffer(size_t index) const
{
    return index < m_colors.size() ? m_colors[index] : nullptr;
}

void RenderTarget::bind(Renderer& renderer, glm::ivec2 size)
{
    if (!renderer.isReady()) {
        return;
    }
    for (const auto& buffer : m_colors) {
        if (buffer) {
            buffer->allocate(renderer, size);
        }
    }
    if (m_depth) {
        m_depth->allocate(renderer, size);
    }
    if (m_framebuffer != 0) {
        renderer.bindFramebuffer(*this);
    } else {
        m_gl = &renderer.gl();
        m_gl->genFramebuffers(1, &m_framebuffer);
        // Bound before attach, because glDrawBuffers acts on the framebuffer currently bound.
        renderer.bindFramebuffer(*this);
        attach(renderer);
    }
    m_size = size;
}

void RenderTarget::attach(Renderer& renderer)
{
    if (!renderer.isReady()) {
        return;
    }
    std::vector<GLenum> drawBuffers;
    for (size_t i = 0; i < m_colors.size(); ++i) {
        if (m_colors[i]) {
            m_colors[i]->attachColor(renderer, static_cast<int32_t>(i));
        }
        // Null slots are listed too, so position i stays attachment i.
        drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    if (m_depth) {
        m_depth->attachDepth(renderer);
    }
    const GlApi& gl = renderer.gl();
    // A new framebuffer draws to colour attachment 0 by default, so a target without colours has
    // to turn that off.
    if (drawBuffers.empty()) {
        gl.drawBuffer(GL_NONE);
    } else {
        gl.drawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    }
}

} // namespace zek::render
