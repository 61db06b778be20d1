/*
 * Picks the mesh object class for a cluster mesh from the type id saved at construction, and hands
 * each new object its owner and this mesh.
 */
#include "kren/cluster/UserMesh.h"

#include "kren/cluster/CaptureMeshObject.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/MovieMeshObject.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/cluster/ScrollMeshObject.h"

namespace kren::cluster {

UserMesh::UserMesh(const std::shared_ptr<zek::model::Model>& owner, std::uint32_t type, std::uint32_t key)
    : zek::model::UserMesh(owner, type, key)
    , m_typeId(type)
{
}

UserMesh::~UserMesh() = default;

std::shared_ptr<zek::model::MeshObject> UserMesh::createObject(
    const std::shared_ptr<zek::model::ModelObject>& owner)
{
    // The mesh must already be held by a shared_ptr here, or shared_from_this has nothing to
    // share.
    const auto self = std::static_pointer_cast<zek::model::Mesh>(shared_from_this());
    switch (m_typeId) {
    case meshType::scroll:
        return std::make_shared<ScrollMeshObject>(owner, self);
    case meshType::movie:
        return std::make_shared<MovieMeshObject>(owner, self);
    case meshType::capture:
        return std::make_shared<CaptureMeshObject>(owner, self);
    case meshType::profile:
    case meshType::profileAlternate:
        return std::make_shared<ProfileMeshObject>(owner, self);
    default:
        // A type without a case is no error; the caller gets a null pointer and has to test for
        // it.
        return {};
    }
}

} // namespace kren::cluster
