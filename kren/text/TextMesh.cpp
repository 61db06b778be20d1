/*
 * Hands each new text object a shared pointer to this mesh, so the mesh itself must live in a
 * shared_ptr.
 */
#include "kren/text/TextMesh.h"

#include "kren/text/TextMeshObject.h"

namespace kren::text {

TextMesh::~TextMesh() = default;

std::shared_ptr<zek::model::MeshObject> TextMesh::createObject(
    const std::shared_ptr<zek::model::ModelObject>& owner)
{
    return std::make_shared<TextMeshObject>(
        owner, std::static_pointer_cast<zek::model::Mesh>(shared_from_this()));
}

} // namespace kren::text
