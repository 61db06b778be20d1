/*
 * Draws one mesh with the placement, colour and texture offset of one model object's instance:
 * render adjusts a copy of the parameters, and draw passes what it receives to the shared mesh.
 */
#include "engine/model/MeshObject.h"

#include "engine/model/Mesh.h"
#include "engine/model/Model.h"
#include "engine/render/RenderParam.h"

namespace zek::model {

MeshObject::MeshObject(const std::shared_ptr<ModelObject>& owner, std::shared_ptr<Mesh> mesh)
    : m_owner(owner)
    , m_mesh(std::move(mesh))
{
    setVisible(m_mesh && m_mesh->isMeshVisible());
}

MeshObject::~MeshObject() = default;

bool MeshObject::render(render::Renderer& renderer, const render::RenderParam& param)
{
    render::RenderParam own(param);
    // glm applies the right factor first: a vertex goes through the incoming model matrix, then
    // through this locator.
    own.setModelMatrix(m_locator.getMatrix() * param.modelMatrix());
    own.setColor(param.color() * m_color);
    if ((m_objectFlags & uvOffsetFlag) != 0) {
        // Discards the sum ModelObject::draw built: with 0.3 coming in and 0.5 set here, the mesh
        // gets 0.5.
        own.setUvOffset(m_uvOffset);
    }
    return Renderable::render(renderer, own);
}

void MeshObject::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    if (m_mesh) {
        m_mesh->draw(renderer, param);
    }
}

void MeshObject::update(const util::Duration&)
{
}

std::uint32_t MeshObject::getMeshKey() const
{
    return m_mesh ? m_mesh->key() : 0;
}

std::uint32_t MeshObject::getMeshType() const
{
    return m_mesh ? m_mesh->type() : 0;
}

std::shared_ptr<framework::Context> MeshObject::getContext() const
{
    const std::shared_ptr<Model> model = m_mesh ? m_mesh->getOwner() : nullptr;
    return model ? model->getContext() : nullptr;
}

void MeshObject::setUvOffset(float u, float v)
{
    m_uvOffset = { u, v };
    m_objectFlags |= uvOffsetFlag;
}

} // namespace zek::model
