#pragma once
// A material plus what changes per draw: the model matrix, a uv offset, the bone
// palette, the skip flag and an optional shader hook. Render walks pass one down
// the tree by value; each geometry draw builds its final param from its material
// and combines the walk's param into it.

#include "engine/render/Material.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>

namespace zek::render {

class Renderable;
class Renderer;
class ShaderProgram;

class RenderParam : public Material {
public:
    // A per-draw uniform setter, called by the renderer's draw notification after
    // the light manager.
    class ShaderHook {
    public:
        virtual ~ShaderHook() = default;
        virtual void apply(
            Renderer& renderer, ShaderProgram& program, Renderable& renderable, const RenderParam& param)
            = 0;
    };

    // Skip flag bit 0: renderables do not submit themselves.
    static constexpr uint32_t skipSubmit = 1u << 0;

    RenderParam();
    explicit RenderParam(const Material& material);

    // merge, then model = other's model x this model, uv offset added, bone
    // palette and hook taken from other when it has them.
    void combine(const RenderParam& other);
    // model = model x matrix.
    void multiplyModel(const glm::mat4& matrix);

    const glm::mat4& modelMatrix() const { return m_modelMatrix; }
    void setModelMatrix(const glm::mat4& matrix) { m_modelMatrix = matrix; }
    const glm::vec2& uvOffset() const { return m_uvOffset; }
    void setUvOffset(const glm::vec2& offset) { m_uvOffset = offset; }
    // Contiguous skin matrices of the object being drawn, not owned; null = none.
    // The size says how many there are: a geometry naming a bone at or beyond
    // it is not drawn rather than read past the palette.
    const glm::mat4* bonePalette() const { return m_bonePalette; }
    size_t bonePaletteSize() const { return m_bonePaletteSize; }
    void setBonePalette(const glm::mat4* palette, size_t size = 0)
    {
        m_bonePalette = palette;
        m_bonePaletteSize = palette != nullptr ? size : 0;
    }
    uint32_t skipFlags() const { return m_skipFlags; }
    void setSkipFlags(uint32_t flags) { m_skipFlags = flags; }
    bool skips() const { return (m_skipFlags & skipSubmit) != 0; }
    const std::shared_ptr<ShaderHook>& shaderHook() const { return m_shaderHook; }
    void setShaderHook(std::shared_ptr<ShaderHook> hook) { m_shaderHook = std::move(hook); }

private:
    glm::mat4 m_modelMatrix { 1.0f };
    glm::vec2 m_uvOffset { 0.0f };
    const glm::mat4* m_bonePalette = nullptr;
    size_t m_bonePaletteSize = 0;
    uint32_t m_skipFlags = 0;
    std::shared_ptr<ShaderHook> m_shaderHook;
};

} // namespace zek::render
