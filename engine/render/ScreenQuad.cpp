/*
 * Draws rectangles by stretching one unit quad with a model matrix. drawRect and drawTexture turn
 * a rectangle into that matrix, and each path ends in draw, which builds the quad on first use and
 * then renders it with the caller's param. The quad's own material supplies the program, a white
 * texture and the depth and cull settings.
 */
#include "engine/render/ScreenQuad.h"

#include "engine/model/geometry/GeometryBase.h"

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <cstdint>
#include <glm/ext/matrix_transform.hpp>

namespace zek::render {

ScreenQuad::ScreenQuad(Renderer& renderer, std::shared_ptr<ShaderProgram> program)
    : m_renderer(&renderer)
    , m_program(std::move(program))
{
    m_textures = std::make_shared<TextureArray>();
    auto white = std::make_shared<Image>();
    // White is 1 in each channel, so multiplying a colour by it changes nothing.
    static constexpr uint8_t whitePixel[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
    white->upload(renderer, Image::Rgba8, { 1, 1 }, whitePixel, false);
    m_textures->append(std::make_shared<Texture>(white));

    m_material = std::make_shared<Material>(0);
    m_material->setDefaults();
    m_material->setProgram(m_program);
    m_material->setTextures(m_textures);
    // Without culling, a rectangle of negative width or height still shows. The depth settings let
    // the quad cover what is there and leave the depth buffer untouched.
    m_material->setCullMode(CullMode::Off);
    m_material->setDepthFunction(DepthFunction::Always);
    m_material->setFlag(Material::depthWriteFlag, false);
}

ScreenQuad::~ScreenQuad() = default;

glm::mat4 ScreenQuad::rectangleMatrix(const glm::vec4& rectangle)
{
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(rectangle.x, rectangle.y, 0.0f));
    // The scale acts before the move: rectangle (10, 20, 100, 50) takes corner (1, 1) to (100,
    // 50), then to (110, 70).
    return glm::scale(moved, glm::vec3(rectangle.z, rectangle.w, 1.0f));
}

void ScreenQuad::drawRect(
    const glm::vec4& rectangle, const glm::vec4& color, std::shared_ptr<Texture> texture)
{
    drawQuad(rectangleMatrix(rectangle), color, std::move(texture));
}

void ScreenQuad::drawQuad(const glm::mat4& model, const glm::vec4& color, std::shared_ptr<Texture> texture)
{
    RenderParam param;
    if (texture) {
        auto textures = std::make_shared<TextureArray>();
        textures->append(std::move(texture));
        param.setTextures(std::move(textures));
    }
    param.setModelMatrix(model);
    param.setColor(color);
    draw(param);
}

void ScreenQuad::drawTexture(const glm::vec4& rectangle, const RenderParam& param)
{
    RenderParam placed(param);
    // Replaces the param's model matrix rather than multiplying it; the caller's param is left
    // unchanged.
    placed.setModelMatrix(rectangleMatrix(rectangle));
    draw(placed);
}

void ScreenQuad::draw(const RenderParam& param)
{
    if (!m_quad) {
        m_quad = std::make_shared<model::geometry::GeometryBase>();
        m_quad->setMaterial(m_material);
        // Texture row 0 (a bitmap's first row) lies along the top edge.
        static constexpr float corners[4][4]
            = { { 0, 0, 0, 1 }, { 1, 0, 1, 1 }, { 0, 1, 0, 0 }, { 1, 1, 1, 0 } };
        // In strip order, corners 0, 1, 2 and 1, 2, 3 form two triangles sharing the diagonal from
        // (1, 0) to (0, 1).
        for (const auto& corner : corners) {
            model::Vertex vertex;
            vertex.position[0] = corner[0];
            vertex.position[1] = corner[1];
            vertex.uv[0] = corner[2];
            vertex.uv[1] = corner[3];
            m_quad->add(vertex);
        }
        m_quad->flush(*m_renderer, 4); // triangle strip; the renderer retains it
    }
    m_quad->render(*m_renderer, param);
}

} // namespace zek::render
