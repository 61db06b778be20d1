/*
 * Keeps filter and wrap modes as plain GL enums and sends them late. Setters only store a value
 * and mark the texture dirty, so they need no GL context; applyParameters later sends all modes
 * together and clears the mark. It writes to whatever texture is bound on the active unit, so the
 * image must be bound before the call.
 */
#include "engine/render/Texture.h"

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace zek::render {

namespace {

GLenum narrowFilter(GLenum filter)
{
    // A mipmap filter set through setFilters also becomes GL_LINEAR; applyParameters picks the
    // mipmap variant itself.
    return filter == GL_NEAREST ? GL_NEAREST : GL_LINEAR;
}

GLenum narrowWrap(GLenum wrap)
{
    return wrap == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

} // namespace

Texture::Texture(std::shared_ptr<Image> image) : m_image(std::move(image)) { }

Texture::Texture(const Texture& other)
    : m_name(other.m_name), m_image(other.m_image), m_magFilter(narrowFilter(other.m_magFilter)),
      m_minFilter(narrowFilter(other.m_minFilter)), m_wrapS(narrowWrap(other.m_wrapS)),
      m_wrapT(narrowWrap(other.m_wrapT)), m_dirty(true)
{
}

void Texture::prepare(Renderer&) { }

void Texture::setMagLinear(bool linear)
{
    m_magFilter = linear ? GL_LINEAR : GL_NEAREST;
    m_dirty = true;
}

void Texture::setMinLinear(bool linear)
{
    m_minFilter = linear ? GL_LINEAR : GL_NEAREST;
    m_dirty = true;
}

void Texture::setClampS(bool clamp)
{
    m_wrapS = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    m_dirty = true;
}

void Texture::setClampT(bool clamp)
{
    m_wrapT = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    m_dirty = true;
}

void Texture::setFilters(GLenum mag, GLenum min)
{
    m_magFilter = mag;
    m_minFilter = min;
    m_dirty = true;
}

void Texture::setWraps(GLenum s, GLenum t)
{
    m_wrapS = s;
    m_wrapT = t;
    m_dirty = true;
}

void Texture::applyParameters(Renderer& renderer)
{
    // Without a ready renderer the mark stays set, so a later call still sends the parameters.
    if (!m_dirty || !renderer.isReady()) {
        return;
    }
    const GlApi& gl = renderer.gl();
    // The bias selects one mipmap level finer: a computed level of 2.3 becomes 1.3.
    gl.texEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, -1.0f);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(m_magFilter));
    GLenum minFilter = m_minFilter;
    // Only minification has mipmap variants. The choice stays in a local, so minFilter() goes on
    // reporting the plain filter; a value other than GL_LINEAR takes the nearest variant, and both
    // blend between two levels.
    if (m_image && m_image->mipmapped()) {
        minFilter = m_minFilter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(m_wrapS));
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(m_wrapT));
    m_dirty = false;
}

glm::ivec2 Texture::getSize() const
{
    return m_image ? m_image->size() : glm::ivec2 { 0, 0 };
}

GLuint Texture::imageName() const
{
    return m_image ? m_image->name() : 0;
}

} // namespace zek::render
