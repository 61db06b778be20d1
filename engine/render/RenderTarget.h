#pragma once
// A GL framebuffer object with colour buffers by attachment index and an optional
// depth buffer. The framebuffer is made and its buffers attached on the first
// bind; every bind allocates the buffers at the size asked for, so the same target
// follows a changing window size. Buffers set after the first bind are not
// attached.

#include "engine/render/GlApi.h"

#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace zek::render {

class ColorBuffer;
class DepthBuffer;
class Renderer;

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void setColorBuffer(std::shared_ptr<ColorBuffer> buffer, size_t index);
    void setDepthBuffer(std::shared_ptr<DepthBuffer> buffer);
    // Empty beyond the list.
    std::shared_ptr<ColorBuffer> getColorBuffer(size_t index) const;
    const std::shared_ptr<DepthBuffer>& depthBuffer() const { return m_depth; }

    void bind(Renderer& renderer, glm::ivec2 size);
    void attach(Renderer& renderer);

    GLuint framebuffer() const { return m_framebuffer; }
    glm::ivec2 size() const { return m_size; }

private:
    const GlApi* m_gl = nullptr;
    GLuint m_framebuffer = 0;
    glm::ivec2 m_size { 0, 0 };
    std::vector<std::shared_ptr<ColorBuffer>> m_colors;
    std::shared_ptr<DepthBuffer> m_depth;
};

} // namespace zek::render
