#pragma once
// How materials refer to an image: the image plus its sampling parameters, sent to
// GL only when a setter or a copy has marked them dirty. Parameters live with the
// texture, not the image: two textures over one image each apply their own.
// Render-target buffers and model textures derive from it.

#include "engine/render/GlApi.h"

#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace zek::render {

class Image;
class Renderer;

class Texture {
public:
    Texture() = default;
    explicit Texture(std::shared_ptr<Image> image);
    // Name and image copied; filters other than GL_NEAREST become GL_LINEAR, wraps
    // other than GL_REPEAT become GL_CLAMP_TO_EDGE; the copy is dirty.
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture() = default;

    virtual bool isReady() const { return m_image != nullptr; }
    // Model textures attach their image here; nothing by default.
    virtual void prepare(Renderer& renderer);

    void setMagLinear(bool linear);
    void setMinLinear(bool linear);
    void setClampS(bool clamp);
    void setClampT(bool clamp);

    // Sends the parameters to the texture bound on the active unit when dirty.
    void applyParameters(Renderer& renderer);

    // The image's size; (0, 0) without an image.
    glm::ivec2 getSize() const;
    // The image's GL name, 0 without an image.
    GLuint imageName() const;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    GLenum magFilter() const { return m_magFilter; }
    GLenum minFilter() const { return m_minFilter; }
    GLenum wrapS() const { return m_wrapS; }
    GLenum wrapT() const { return m_wrapT; }
    bool dirty() const { return m_dirty; }

protected:
    // For subclasses and tests that set raw GL enums (the copy rule narrows them).
    void setFilters(GLenum mag, GLenum min);
    void setWraps(GLenum s, GLenum t);

private:
    std::string m_name;
    std::shared_ptr<Image> m_image;
    GLenum m_magFilter = GL_LINEAR;
    GLenum m_minFilter = GL_LINEAR;
    GLenum m_wrapS = GL_REPEAT;
    GLenum m_wrapT = GL_REPEAT;
    bool m_dirty = true;
};

} // namespace zek::render
