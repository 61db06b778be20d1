/*
 * Gathers models and other entries in one archive; each model is serialised as it is added, and
 * one that cannot be built makes build return empty.
 */
#include "content/ClusterWriter.h"

#include "engine/cluster/Cluster.h"

namespace content {

ClusterWriter& ClusterWriter::model(std::uint32_t id, const ModelWriter& model)
{
    m_archive.archive(zek::cluster::Cluster::modelTag, id, model.archive());
    return *this;
}

ClusterWriter& ClusterWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_archive.entry(tag, key, data);
    return *this;
}

} // namespace content
