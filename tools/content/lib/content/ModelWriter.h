#pragma once

// Writes a model archive (".tmmdlx", and every model inside a cluster file)
// exactly as zek::model::Model and zek::cluster::Cluster read it. Entries are
// written in the order the calls are made; the reader needs materials and the
// bind pose before the mesh archive that refers to them.

#include "content/ArchiveWriter.h"
#include "content/ClipWriter.h"
#include "content/MaterialWriter.h"
#include "content/MeshWriter.h"
#include "content/TextureDescriptionWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace content {

class ModelWriter {
public:
    // Mesh kinds of the mesh archive.
    static constexpr std::uint32_t kPlainMesh = 0x6248dac9;

    struct MeshEntry {
        std::uint32_t tag = kPlainMesh;
        std::uint32_t key = 0;
        MeshWriter mesh;
    };

    ModelWriter& material(std::uint32_t id, const MaterialWriter& material);
    ModelWriter& texture(const TextureDescription& description, std::string_view name);
    ModelWriter& bounds(std::array<float, 3> minimum, std::array<float, 3> maximum);
    // Only a minimum corner: the reader takes 24 bytes, so this writes a short entry.
    ModelWriter& boundsMinimumOnly(std::array<float, 3> minimum);
    ModelWriter& bindPose(const ClipWriter& clip);
    ModelWriter& meshes(const std::vector<MeshEntry>& meshes);
    ModelWriter& chunkList(const ChunkListWriter& list);
    ModelWriter& physics(const ArchiveWriter& archive);

    // Cluster models.
    ModelWriter& clipDefinition(std::uint32_t animationId, std::uint32_t start, std::uint32_t end, std::uint32_t next);
    ModelWriter& clipData(const ClipWriter& clip);
    ModelWriter& touchable(bool touchable);
    ModelWriter& nested(const ModelWriter& entries);

    // Any further entry, as stored.
    ModelWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);

    const ArchiveWriter& archive() const { return m_archive; }
    std::optional<std::vector<std::uint8_t>> build() const { return m_archive.build(); }

private:
    ArchiveWriter m_archive;
};

} // namespace content
