/*
 * Creates, fills and deletes a GL texture. The first upload on a ready renderer generates the name
 * and hands the renderer a shared reference; later uploads reuse the name and only replace the
 * storage. Parameters and pixels go to the bound texture, so binding comes before both.
 */
#include "engine/render/Image.h"

#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"

namespace zek::render {

namespace {

struct UploadFormat {
    GLenum format;
    GLenum type;
};

bool uploadFormat(int32_t format, UploadFormat& out)
{
    switch (format) {
    case Image::Rgba8:
        out = { GL_RGBA, GL_UNSIGNED_BYTE };
        return true;
    case Image::Rgb8:
        out = { GL_RGB, GL_UNSIGNED_BYTE };
        return true;
    case Image::RgbaFloat:
        out = { GL_RGBA, GL_FLOAT };
        return true;
    case Image::Depth:
        out = { GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE };
        return true;
    default:
        return false;
    }
}

} // namespace

Image::~Image()
{
    if (m_name != 0 && m_gl != nullptr) {
        m_gl->deleteTextures(1, &m_name);
    }
}

void Image::upload(Renderer& renderer, int32_t format, glm::ivec2 size, const void* pixels, bool mipmapsAllowed)
{
    if (!renderer.isReady()) {
        return;
    }
    const GlApi& gl = renderer.gl();
    if (m_name == 0) {
        m_gl = &gl;
        gl.genTextures(1, &m_name);
        // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the image, so
        // an Image on the stack cannot be uploaded.
        renderer.retain(shared_from_this());
    }
    m_width = size.x;
    m_height = size.y;
    m_format = format;
    renderer.bindImage(shared_from_this());
    // 512x512 qualifies, 512x256 and 128x128 do not. The flag is set before texImage2D because GL
    // builds the chain when level 0 is specified.
    m_mipmapped = mipmapsAllowed && size.x == size.y && (size.x == 256 || size.x == 512 || size.x == 1024);
    gl.texParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, m_mipmapped ? GL_TRUE : GL_FALSE);
    UploadFormat upload {};
    if (!uploadFormat(format, upload)) {
        return;
    }
    // Plain GL_RGBA would let the driver store floats at low precision and clamp them to 0..1.
    const GLint internal = format == RgbaFloat ? GL_RGBA32F : static_cast<GLint>(upload.format);
    gl.texImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, upload.format, upload.type, pixels);
}

void Image::uploadBitmap(Renderer& renderer, const Bitmap& bitmap)
{
    upload(renderer, Rgba8, bitmap.size(), bitmap.pixels(), true);
}

} // namespace zek::render
