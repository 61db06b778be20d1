#pragma once
// A user mesh of the game's clusters, keeping the mesh type it was made for; its
// objects are the game's mesh objects of that type (scroll list, camera picture,
// profile picture), or none for the types that draw nothing.

#include "engine/model/UserMesh.h"

#include <cstdint>

namespace kren::cluster {

class UserMesh : public zek::model::UserMesh {
public:
    // `type` is the mesh type id of the cluster data.
    UserMesh(const std::shared_ptr<zek::model::Model>& owner, std::uint32_t type, std::uint32_t key);
    ~UserMesh() override;

    // The game's mesh object for the type; empty for the types without one.
    std::shared_ptr<zek::model::MeshObject> createObject(
        const std::shared_ptr<zek::model::ModelObject>& owner) override;

    std::uint32_t typeId() const { return m_typeId; }

private:
    std::uint32_t m_typeId;
};

} // namespace kren::cluster
