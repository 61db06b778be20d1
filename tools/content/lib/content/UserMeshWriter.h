#pragma once

// Writes the chunks of user, text and nine-grid meshes exactly as
// zek::model::UserMesh, TextMesh and NineGridMesh read them, as one more chunk
// list entry of a mesh (MeshWriter::entry through `addTo`). The mesh archive
// entry's tag says which kind reads it (kTextMesh, kNineGridMesh).

#include "content/ChunkListWriter.h"
#include "content/MaterialWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace content {

class MeshWriter;

class UserMeshWriter {
public:
    static constexpr std::uint32_t kTextMesh = 0x6e414925;
    static constexpr std::uint32_t kNineGridMesh = 0x39cd6fa4;

    // The local transform: position (3), rotation (4), scale (3), uniform scale.
    UserMeshWriter& locator(const std::array<float, 11>& record);
    UserMeshWriter& material(const MaterialWriter& material);
    UserMeshWriter& anchor(float x, float y);
    UserMeshWriter& size(float width, float height);
    // Text meshes only.
    UserMeshWriter& styleId(std::uint32_t id);
    // Nine-grid meshes only.
    UserMeshWriter& border(float x, float y);
    // Any further chunk, as stored (for cut-short chunks in tests).
    UserMeshWriter& raw(std::uint32_t id, std::span<const std::uint8_t> payload);

    // The chunk list, closed by its 0 id.
    std::vector<std::uint8_t> bytes() const;
    // Appends the list to the mesh as a chunk list entry.
    void addTo(MeshWriter& mesh) const;

private:
    ChunkListWriter m_list;
};

} // namespace content
