#pragma once
// The object of a nine-grid mesh: before the mesh's own geometries are drawn,
// writes the three stretch matrices of bones b + 1 to b + 3 (b the mesh's
// bone) so that the panel's borders keep their width when it is scaled up.
// The matrices go into a copy of the palette for this draw; the palette the
// object was given stays as it was.

#include "engine/model/UserMeshObject.h"

#include <glm/mat4x4.hpp>
#include <vector>

namespace zek::model {

class NineGridMeshObject : public UserMeshObject {
public:
    using UserMeshObject::UserMeshObject;
    ~NineGridMeshObject() override;

    // Nothing is drawn when the param has no bone palette reaching b + 3, or
    // the mesh has no bone.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;

    // The stretch along one axis for a scale of `scale` and a border of
    // `border` (fraction of the size): (s - 2f) / ((1 - 2f) s), at least 1.
    // 1 when the border leaves no inner part (0.5 or more) or the scale is not
    // positive.
    static float stretchFactor(float scale, float border);

private:
    std::vector<glm::mat4> m_palette; // this draw's palette, kept to reuse its storage
};

} // namespace zek::model
