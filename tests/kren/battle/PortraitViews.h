#pragma once
// Portrait views for the seat-portrait tests: cluster objects whose user mesh is a camera picture
// mesh (or a plain one), with clips 1148962257 (shown, looping), 1780255244 and 0x30 (plays and
// ends), over a renderer without a GL context. `takeFrame` takes the mesh's pending frame out as
// the next draw would: it answers whether one was pending and leaves its focus in `focus()`.

#include "../../zek/support/ContentFixtures.h"
#include "../../zek/support/NullGl.h"

#include "content/ClipWriter.h"
#include "content/MeshWriter.h"
#include "content/ModelWriter.h"
#include "content/UserMeshWriter.h"
#include "engine/binary/BinaryReader.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/render/Renderer.h"
#include "kren/cluster/CaptureMeshObject.h"
#include "kren/cluster/Cluster.h"
#include "kren/cluster/MeshTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace krentest {

class PortraitViews {
public:
    static constexpr std::uint32_t shown = 1148962257;
    static constexpr std::uint32_t growing = 1780255244;
    static constexpr std::uint32_t other = 0x30;
    static constexpr std::uint32_t pointChange = 796133808;

    // A view with a camera picture mesh, or with a scroll-list user mesh only.
    std::shared_ptr<zek::cluster::ClusterObject> make(bool camera = true)
    {
        content::ClipWriter clip(8, 10.0f);
        clip.bone(boneId, 0);
        std::vector<content::ClipWriter::BonePose> bones(1);
        clip.poseForAllFrames(0, bones);
        content::UserMeshWriter user;
        user.locator({ 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 });
        user.size(64, 48);
        user.anchor(0.0f, 0.0f);
        content::MeshWriter mesh;
        mesh.boneId(boneId);
        user.addTo(mesh);
        content::ModelWriter writer;
        writer.bindPose(clip)
            .clipDefinition(shown, 0, 3, shown)
            .clipDefinition(growing, 0, 3, shown)
            .clipDefinition(other, 4, 7, shown)
            .clipDefinition(pointChange, 4, 7, shown)
            .clipData(clip);
        writer.meshes(
            { { camera ? kren::cluster::meshType::capture : kren::cluster::meshType::scroll, 12, mesh } });
        const auto bytes = writer.build();
        m_bytes.push_back(std::make_shared<std::vector<std::uint8_t>>(bytes.value()));
        auto cluster = std::make_shared<kren::cluster::Cluster>(nullptr, nullptr);
        zek::binary::BinaryReader reader(
            m_bytes.back()->data(), static_cast<std::uint32_t>(m_bytes.back()->size()));
        cluster->load(reader, m_renderer);
        auto object = std::make_shared<zek::cluster::ClusterObject>(nullptr);
        object->setModel(cluster);
        m_clusters.push_back(cluster);
        return object;
    }

    static std::shared_ptr<kren::cluster::CaptureMeshObject> mesh(const zek::cluster::ClusterObject& view)
    {
        return std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(view.findUserMeshObject(0));
    }

    bool takeFrame(kren::cluster::CaptureMeshObject& mesh)
    {
        return mesh.createTexture(m_renderer) != nullptr;
    }

private:
    static constexpr std::uint32_t boneId = 0x100;
    zek::render::Renderer m_renderer { nullptr, zektest::nullGl() };
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> m_bytes;
    std::vector<std::shared_ptr<kren::cluster::Cluster>> m_clusters;
};

} // namespace krentest
