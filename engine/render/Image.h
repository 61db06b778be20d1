#pragma once
// One GL texture object: its name, size, pixel format and whether it has mipmaps.
// It uploads through the renderer, which picks the texture unit and keeps the image
// until its last release can happen at the start of a frame on the rendering
// thread. Rendering thread only.

#include "engine/render/GlApi.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

namespace zek::render {

class Bitmap;
class Renderer;

class Image : public std::enable_shared_from_this<Image> {
public:
    enum Format : int32_t { Rgba8 = 1, Rgb8 = 2, RgbaFloat = 3, Depth = 4 };

    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Creates the GL texture on the first call and replaces its storage on later
    // ones. `pixels` may be null (storage only); otherwise it holds width x height
    // pixels of the format: 4 bytes for RGBA8, 3 for RGB8, 4 floats for RGBA float,
    // 1 byte for depth. Does nothing on a renderer without GL.
    void upload(Renderer& renderer, int32_t format, glm::ivec2 size, const void* pixels, bool mipmapsAllowed);
    void uploadBitmap(Renderer& renderer, const Bitmap& bitmap);

    GLuint name() const { return m_name; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    glm::ivec2 size() const { return { m_width, m_height }; }
    int32_t format() const { return m_format; }
    bool mipmapped() const { return m_mipmapped; }

protected:
    // For a texture made outside the engine: takes its name and shape without
    // owning it; the image never deletes such a texture.
    void adoptExternalTexture(GLuint name, glm::ivec2 size, int32_t format)
    {
        m_gl = nullptr;
        m_name = name;
        m_width = size.x;
        m_height = size.y;
        m_format = format;
    }

private:
    const GlApi* m_gl = nullptr;
    GLuint m_name = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = 0;
    bool m_mipmapped = false;
};

} // namespace zek::render
