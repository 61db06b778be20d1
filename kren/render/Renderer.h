#pragma once
// The game's renderer: the engine renderer with the game's nine shader programs,
// built at construction from the sources under the data root's shader folder and
// registered under their fixed ids (three of them replace the engine's built-in
// programs of the same ids), and an optional shadow map handed to every program
// in use before each draw.
//
// A shader that cannot be read, compiled or linked is logged with the file it
// came from (the engine logs the driver's info log) and its program is
// registered all the same: draws with it produce nothing useful, but the rest of
// the game draws.
//
// Window (render) thread only: it owns the GL context.

#include "engine/render/Renderer.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>

namespace zek::render {
class Texture;
}

namespace kren::render {

class Renderer : public zek::render::Renderer {
public:
    // The shadow map's darkening, handed to the programs as "u_shadowColor".
    static constexpr float shadowColor = 0.6f;

    explicit Renderer(std::shared_ptr<zek::framework::Context> context,
        const zek::render::GlApi& gl = zek::render::GlApi::system());
    ~Renderer() override;

    // The engine's hook (lights, then the param's shader hook), then the shadow
    // uniforms while a shadow map is set.
    void onDraw(zek::render::ShaderProgram& program, zek::render::Renderable& renderable,
        const zek::render::RenderParam& param) override;

    void setShadow(std::shared_ptr<zek::render::Texture> texture, const glm::mat4& matrix);
    // Drops the map; the matrix stays.
    void clearShadow();

    const std::shared_ptr<zek::render::Texture>& shadowTexture() const { return m_shadowTexture; }
    const glm::mat4& shadowMatrix() const { return m_shadowMatrix; }

private:
    void buildPrograms();
    void applyShadow(zek::render::ShaderProgram& program);

    std::shared_ptr<zek::render::Texture> m_shadowTexture;
    glm::mat4 m_shadowMatrix { 1.0f };
    // The program the four locations below belong to, by serial (0: none yet);
    // a later program may reuse a freed program's address, never its serial.
    std::uint64_t m_lastProgram = 0;
    GLint m_shadowTextureLocation = -1;
    GLint m_shadowMatrixLocation = -1;
    GLint m_shadowSizeLocation = -1;
    GLint m_shadowColorLocation = -1;
};

} // namespace kren::render
