/*
 * Keeps one GL texture name from create, which allocates the image, through upload, which
 * overwrites pixels inside it, to the destructor, which deletes it, so all of these need the GL
 * context current.
 */
#include "movie/MovieTexture.h"

#include <GL/gl.h>

namespace vk::movie {

MovieTexture::~MovieTexture()
{
    if (m_name != 0) {
        const GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
}

bool MovieTexture::create(int width, int height, Format format, const void* pixels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return false;
    m_name = name;
    glBindTexture(GL_TEXTURE_2D, name);
    if (format == Format::Rgba) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else if (format == Format::Rgb) {
        // RGB rows start on 2-byte boundaries in the source: at width 5 a row is 15 bytes and
        // takes 16. upload must use the same alignment.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void MovieTexture::bind()
{
    glBindTexture(GL_TEXTURE_2D, m_name);
}

void MovieTexture::upload(int width, int height, Format format, const void* pixels)
{
    // create allocates no storage for NoImage, so there is nothing to replace.
    if (format == Format::NoImage)
        return;
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, format == Format::Rgba ? 4 : 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format == Format::Rgba ? GL_RGBA : GL_RGB,
        GL_UNSIGNED_BYTE, pixels);
    glFlush();
}

} // namespace vk::movie
