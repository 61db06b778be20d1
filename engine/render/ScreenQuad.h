#pragma once
// Draws axis-aligned rectangles (fade fills, the game's final picture) with a unit
// quad moved and scaled into place, in the coordinates of the current camera.
// Unless the param sets them: the param's colour, alpha blending, depth test
// always passing without depth writes, both faces drawn. The renderer makes it on
// first request and keeps it.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace zek::model::geometry {
class GeometryBase;
}

namespace zek::render {

class Material;
class Renderer;
class RenderParam;
class ShaderProgram;
class Texture;
class TextureArray;

class ScreenQuad {
public:
    ScreenQuad(Renderer& renderer, std::shared_ptr<ShaderProgram> program);
    ~ScreenQuad();
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    // Rectangle as (x, y, width, height); the texture may be empty.
    void drawRect(const glm::vec4& rectangle, const glm::vec4& color, std::shared_ptr<Texture> texture = {});
    void drawQuad(const glm::mat4& model, const glm::vec4& color, std::shared_ptr<Texture> texture = {});
    // The param with its model matrix replaced by the rectangle's.
    void drawTexture(const glm::vec4& rectangle, const RenderParam& param);

    // translate (x, y, 0) x scale (w, h, 1).
    static glm::mat4 rectangleMatrix(const glm::vec4& rectangle);

    const std::shared_ptr<Material>& material() const { return m_material; }

private:
    void draw(const RenderParam& param);

    Renderer* m_renderer;
    std::shared_ptr<ShaderProgram> m_program;
    std::shared_ptr<TextureArray> m_textures;
    std::shared_ptr<Material> m_material;
    std::shared_ptr<model::geometry::GeometryBase> m_quad;
};

} // namespace zek::render
