#pragma once
// The game's text mesh (type 0x6e414925 in the clusters): the engine's, whose
// objects are the game's text mesh objects with fitting, marquee and icon.

#include "engine/model/TextMesh.h"

namespace kren::text {

class TextMesh : public zek::model::TextMesh {
public:
    using zek::model::TextMesh::TextMesh;
    ~TextMesh() override;

    // A kren::text::TextMeshObject for the owner and this mesh.
    std::shared_ptr<zek::model::MeshObject> createObject(
        const std::shared_ptr<zek::model::ModelObject>& owner) override;
};

} // namespace kren::text
