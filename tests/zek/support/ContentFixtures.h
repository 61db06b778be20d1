#pragma once
// Model, cluster and level pieces the content tests share, all written with
// the content toolkit: quads of two triangles, a two-bone bind pose and a
// model reader over a null or real renderer.

#include "content/ClipWriter.h"
#include "content/ClusterWriter.h"
#include "content/GeometryWriter.h"
#include "content/LevelWriter.h"
#include "content/MaterialWriter.h"
#include "content/MeshWriter.h"
#include "content/ModelWriter.h"

#include "engine/binary/BinaryReader.h"
#include "engine/render/Renderer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zektest {

// Bone ids of the two-bone bind pose.
inline constexpr std::uint32_t rootBoneId = 0x100;
inline constexpr std::uint32_t childBoneId = 0x200;

// A quad (x0, y0)-(x1, y1) at depth z, two triangles, its vertices bound to
// entry `bone` of the geometry's bone list.
inline content::GeometryWriter quad(std::uint32_t materialId, float x0, float y0, float x1, float y1,
    std::array<std::uint8_t, 4> color = { 255, 255, 255, 255 }, std::uint8_t bone = 0, float z = 0.0f)
{
    using content::GeometryWriter;
    GeometryWriter writer(materialId);
    writer.bounds({ x0, y0, z }, { x1, y1, z });
    writer.vertex(GeometryWriter::makeVertex(x0, y0, z, color, bone), false)
        .vertex(GeometryWriter::makeVertex(x1, y0, z, color, bone), false)
        .vertex(GeometryWriter::makeVertex(x1, y1, z, color, bone), false)
        .vertex(GeometryWriter::makeVertex(x0, y1, z, color, bone), false);
    for (const std::uint16_t index : { 0, 1, 2, 0, 2, 3 }) {
        writer.index(index);
    }
    return writer;
}

// Two bones: the root at the origin and a child (parent 0); one pose for all frames.
inline content::ClipWriter bindPose(std::array<std::uint8_t, 4> childColour = { 255, 255, 255, 255 })
{
    content::ClipWriter clip(1, 30.0f);
    clip.bone(rootBoneId, 0).bone(childBoneId, 0);
    std::vector<content::ClipWriter::BonePose> bones(2);
    bones[1].colour = childColour;
    clip.poseForAllFrames(content::ClipWriter::kColour, bones);
    return clip;
}

inline content::MaterialWriter flatMaterial()
{
    return content::MaterialWriter().program(zek::render::Renderer::flatProgramId);
}

inline std::shared_ptr<std::vector<std::uint8_t>> shared(const std::optional<std::vector<std::uint8_t>>& bytes)
{
    return std::make_shared<std::vector<std::uint8_t>>(bytes.value());
}

} // namespace zektest
