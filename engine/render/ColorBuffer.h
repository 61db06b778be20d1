#pragma once
// A render-target attachment that is also a texture: its image is (re)allocated to
// the size asked for each time its target is bound, keeping its GL name, so the
// attachment survives a resize.

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <glm/vec2.hpp>

namespace zek::render {

class Renderer;

class ColorBuffer : public Texture {
public:
    explicit ColorBuffer(int32_t format = Image::Rgba8) : m_format(format) { }

    // New image on the first call, new storage when the size changed, else nothing.
    void allocate(Renderer& renderer, glm::ivec2 size);
    void attachColor(Renderer& renderer, int32_t index);
    int32_t format() const { return m_format; }

private:
    int32_t m_format;
};

} // namespace zek::render
