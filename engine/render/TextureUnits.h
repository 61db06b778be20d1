#pragma once
// Least-recently-used assignment of images to the texture image units of the GL
// implementation, and the texture name last bound on each unit, so a texture is
// bound only when its unit holds another. A unit keeps the image it was given
// alive until it is given to another image.

#include "engine/render/GlApi.h"

#include <memory>
#include <vector>

namespace zek::render {

class Image;

struct TextureUnit {
    int32_t index = 0;
    GLuint name = 0;
    std::shared_ptr<Image> image;
};

class TextureUnits {
public:
    TextureUnits(const GlApi& gl, int32_t count);

    // Makes the image's unit (found by identity, else the least recently used one)
    // the most recently used, activates it, binds the texture when the unit's
    // bound name differs, and answers the unit index. 0 when there are no units.
    int32_t bindImage(const std::shared_ptr<Image>& image);
    // The least recently used unit, made most recently used and activated; it
    // keeps its image and name. Without units, a scratch record for unit 0.
    TextureUnit& acquire();
    // Forgets what is bound on every unit (after a program change or a reset).
    void forgetBindings();

    int32_t count() const { return static_cast<int32_t>(m_units.size()); }
    // Least recently used first.
    const std::vector<TextureUnit>& units() const { return m_units; }

private:
    void touch(size_t position);

    const GlApi* m_gl;
    std::vector<TextureUnit> m_units;
    std::vector<GLint> m_bound;
    TextureUnit m_scratch;
};

} // namespace zek::render
