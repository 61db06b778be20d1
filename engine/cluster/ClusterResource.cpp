/*
 * Builds the cluster models of one file during upload and answers lookups by id afterwards. Each
 * matching archive entry becomes a cluster made through the manager, loaded from that entry's
 * bytes and stored in the map. Until upload has run, findModel finds nothing.
 */
#include "engine/cluster/ClusterResource.h"

#include "engine/binary/ArchiveReader.h"
#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"

namespace zek::cluster {

ClusterResource::ClusterResource(std::string path, const std::shared_ptr<ClusterManager>& manager)
    : Resource(std::move(path))
    , m_manager(manager)
{
}

ClusterResource::~ClusterResource() = default;

void ClusterResource::upload(resource::ResourceManager& manager, render::Renderer& renderer)
{
    // Locked once for the whole walk, so the manager cannot disappear between two entries.
    const std::shared_ptr<ClusterManager> clusters = m_manager.lock();
    if (clusters && data() != nullptr && size() > 0) {
        const auto self = std::static_pointer_cast<ClusterResource>(shared_from_this());
        binary::ArchiveReader entries(data(), size());
        while (entries.next()) {
            if (entries.entryTag() != Cluster::modelTag) {
                continue;
            }
            std::shared_ptr<Cluster> cluster = clusters->createCluster(self);
            if (!cluster) {
                continue;
            }
            cluster->setId(entries.entryKey());
            // The model reads through its own reader over this entry's bytes, so however far it
            // gets, the archive walk continues at the next entry.
            binary::BinaryReader payload(entries.current(), entries.remaining());
            cluster->load(payload, renderer); // a bad model keeps what it read
            m_models[entries.entryKey()] = std::move(cluster);
        }
    }
    // The base upload runs in every case, even when no model was built, and only after the entries
    // have been read from data().
    Resource::upload(manager, renderer);
}

std::shared_ptr<Cluster> ClusterResource::findModel(std::uint32_t id) const
{
    const auto found = m_models.find(id);
    return found != m_models.end() ? found->second : nullptr;
}

} // namespace zek::cluster
