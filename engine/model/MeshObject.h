#pragma once
// The instance of one mesh inside a model object: its own transform, a colour
// multiplier, an optional texture offset and the visible switch game code
// toggles to show or hide parts of a model.

#include "engine/math/ScaleLocator.h"
#include "engine/render/Renderable.h"
#include "engine/util/Duration.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace zek::framework {
class Context;
}

namespace zek::model {

class Mesh;
class ModelObject;

class MeshObject : public render::Renderable {
public:
    static constexpr std::uint32_t uvOffsetFlag = 1u << 0;

    // The visible bit starts as the mesh's visible flag.
    MeshObject(const std::shared_ptr<ModelObject>& owner, std::shared_ptr<Mesh> mesh);
    ~MeshObject() override;

    // Own transform on the left of the model matrix, colour multiplied, texture
    // offset replaced when set; then submitted.
    bool render(render::Renderer& renderer, const render::RenderParam& param) override;
    // The mesh's draw with the same arguments.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    virtual void update(const util::Duration& step);

    std::uint32_t getMeshKey() const;
    std::uint32_t getMeshType() const;
    // The engine context of the mesh's model; empty when the model is gone.
    std::shared_ptr<framework::Context> getContext() const;
    void setUvOffset(float u, float v);

    std::shared_ptr<ModelObject> getOwner() const { return m_owner.lock(); }
    const std::shared_ptr<Mesh>& mesh() const { return m_mesh; }
    math::ScaleLocator& locator() { return m_locator; }
    const math::ScaleLocator& locator() const { return m_locator; }
    const glm::vec4& color() const { return m_color; }
    void setColor(const glm::vec4& color) { m_color = color; }
    const glm::vec2& uvOffset() const { return m_uvOffset; }
    std::uint32_t objectFlags() const { return m_objectFlags; }

private:
    std::weak_ptr<ModelObject> m_owner;
    std::shared_ptr<Mesh> m_mesh;
    math::ScaleLocator m_locator;
    glm::vec4 m_color { 1.0f };
    glm::vec2 m_uvOffset { 0.0f };
    std::uint32_t m_objectFlags = 0;
};

} // namespace zek::model
