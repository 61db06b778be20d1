#pragma once
// Cluster objects with real clips for the scene tests, built from the content writers: clip 0x20 plays
// frames 0-3 and goes on to 0x10, which loops over the same frames; clip 0x30 plays frames 4-7 and
// ends. The clip runs at 10 frames a second, so one `frames` step is 0.1 s.

#include "../../zek/support/ContentFixtures.h"
#include "../../zek/support/NullGl.h"

#include "engine/binary/BinaryReader.h"
#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace krentest {

class ClipObjects {
public:
    static constexpr uint32_t loop = 0x10;
    static constexpr uint32_t enter = 0x20;
    static constexpr uint32_t leave = 0x30;

    ClipObjects()
    {
        content::ClipWriter clip(8, 10.0f);
        clip.bone(zektest::rootBoneId, 0);
        std::vector<content::ClipWriter::BonePose> bones(1);
        clip.poseForAllFrames(0, bones);
        content::ModelWriter writer;
        writer.bounds({ 0, 0, 0 }, { 100, 50, 0 })
            .clipDefinition(loop, 0, 3, loop)
            .clipDefinition(enter, 0, 3, loop)
            .clipDefinition(leave, 4, 7, 0)
            .clipData(clip)
            .touchable(true);
        m_bytes = zektest::shared(writer.build());
        m_cluster = std::make_shared<zek::cluster::Cluster>(nullptr, nullptr);
        m_cluster->setId(7);
        zek::binary::BinaryReader reader(m_bytes->data(), static_cast<uint32_t>(m_bytes->size()));
        m_cluster->load(reader, m_renderer);
    }

    // A new object of the cluster, playing `clip` (none for 0).
    std::shared_ptr<zek::cluster::ClusterObject> make(uint32_t clip = 0)
    {
        auto object = m_manager->makeObject(m_cluster);
        if (clip != 0) {
            object->playAnimation(clip);
        }
        return object;
    }

    // Advances by whole frames of the clip.
    static void frames(zek::cluster::ClusterObject& object, int count)
    {
        for (int i = 0; i < count; ++i) {
            object.advance({ 100.0, 1000.0 });
        }
    }

    const std::shared_ptr<zek::cluster::ClusterManager>& manager() const { return m_manager; }

private:
    zek::render::Renderer m_renderer { nullptr, zektest::nullGl() };
    std::shared_ptr<zek::cluster::ClusterManager> m_manager
        = std::make_shared<zek::cluster::ClusterManager>(nullptr);
    std::shared_ptr<std::vector<std::uint8_t>> m_bytes;
    std::shared_ptr<zek::cluster::Cluster> m_cluster;
};

} // namespace krentest
