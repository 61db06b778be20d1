#pragma once

// Writes one mesh of a model's mesh archive exactly as zek::model::Mesh reads
// it: an archive of geometry entries and a chunk list (visible flag, bone id).

#include "content/ArchiveWriter.h"
#include "content/GeometryWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace content {

class MeshWriter {
public:
    MeshWriter& geometry(const GeometryWriter& geometry);
    MeshWriter& visible(bool visible);
    MeshWriter& boneId(std::uint32_t id);
    // Any further entry, as stored.
    MeshWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);

    ArchiveWriter archive() const;

private:
    ArchiveWriter m_archive;
    ChunkListWriter m_chunks;
    bool m_hasChunks = false;
};

} // namespace content
