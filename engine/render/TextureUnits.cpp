/*
 * Hands out texture units by keeping m_units sorted from least to most recently used. Both
 * bindImage and acquire rotate their unit to the back and work on it there. Positions in m_units
 * therefore change, while m_bound is indexed by the fixed unit index.
 */
#include "engine/render/TextureUnits.h"

#include "engine/render/Image.h"

#include <algorithm>

namespace zek::render {

TextureUnits::TextureUnits(const GlApi& gl, int32_t count) : m_gl(&gl)
{
    for (int32_t i = 0; i < count; ++i) {
        m_units.push_back({ i, 0, {} });
    }
    // -1 equals no texture name, so the first bind on a unit is sent even for name 0.
    m_bound.assign(m_units.size(), -1);
}

void TextureUnits::touch(size_t position)
{
    // Moves one unit to the back and keeps the others in order: position 1 of [2, 0, 1, 3] gives
    // [2, 1, 3, 0].
    std::rotate(m_units.begin() + static_cast<std::ptrdiff_t>(position),
        m_units.begin() + static_cast<std::ptrdiff_t>(position) + 1, m_units.end());
}

int32_t TextureUnits::bindImage(const std::shared_ptr<Image>& image)
{
    if (m_units.empty()) {
        return 0;
    }
    const auto found = std::find_if(
        m_units.begin(), m_units.end(), [&](const TextureUnit& unit) { return unit.image == image; });
    touch(found != m_units.end() ? static_cast<size_t>(found - m_units.begin()) : 0);
    TextureUnit& unit = m_units.back();
    unit.image = image;
    // Read the name afresh: an image given a unit before its first upload has a
    // name only now.
    unit.name = image ? image->name() : 0;
    // Activated even when the bind is skipped, since later texture parameter calls act on the
    // active unit.
    m_gl->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(unit.index));
    GLint& bound = m_bound[static_cast<size_t>(unit.index)];
    if (bound != static_cast<GLint>(unit.name)) {
        bound = static_cast<GLint>(unit.name);
        m_gl->bindTexture(GL_TEXTURE_2D, unit.name);
    }
    return unit.index;
}

TextureUnit& TextureUnits::acquire()
{
    if (m_units.empty()) {
        return m_scratch;
    }
    touch(0);
    TextureUnit& unit = m_units.back();
    m_gl->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(unit.index));
    // The reference is to the last place in the vector; the next bindImage or acquire may rotate
    // another unit into it.
    return unit;
}

void TextureUnits::forgetBindings()
{
    std::fill(m_bound.begin(), m_bound.end(), -1);
}

} // namespace zek::render
