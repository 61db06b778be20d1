#pragma once

// Writes a cluster file (".tmclsx"): one archive whose cluster-model entries
// carry the model id as key and the model's own archive as data.

#include "content/ModelWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace content {

class ClusterWriter {
public:
    ClusterWriter& model(std::uint32_t id, const ModelWriter& model);
    // Any further entry, as stored (readers skip other tags).
    ClusterWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);

    std::optional<std::vector<std::uint8_t>> build() const { return m_archive.build(); }

private:
    ArchiveWriter m_archive;
};

} // namespace content
