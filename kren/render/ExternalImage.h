#pragma once

// A GL texture made outside the engine (movie frames) wrapped as an engine
// texture image, so the renderer can bind it. The wrapper never deletes the
// texture: its owner does. Rendering thread only; always held by a shared
// pointer (retainOnce needs it).

#include "engine/render/Image.h"

namespace zek::render {
class Renderer;
}

namespace kren::render {

class ExternalImage : public zek::render::Image {
public:
    // `format`: the engine format; its users pass 1 (RGBA 8-bit).
    ExternalImage(GLuint texture, glm::ivec2 size, int32_t format);
    ~ExternalImage();

    void setTexture(GLuint texture);
    // The first call gives the renderer a reference that keeps the image
    // alive; later calls do nothing.
    void retainOnce(zek::render::Renderer& renderer);
    bool isRetained() const { return m_retained; }

private:
    bool m_retained = false;
};

} // namespace kren::render
