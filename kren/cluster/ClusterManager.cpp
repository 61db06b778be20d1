/*
 * Builds a game cluster from the manager's own context and the given resource, held by shared
 * pointer as its createMesh needs.
 */
#include "kren/cluster/ClusterManager.h"

#include "engine/cluster/ClusterResource.h"
#include "kren/cluster/Cluster.h"

namespace kren::cluster {

ClusterManager::~ClusterManager() = default;

std::shared_ptr<zek::cluster::Cluster> ClusterManager::createCluster(
    const std::shared_ptr<zek::cluster::ClusterResource>& resource)
{
    return std::make_shared<Cluster>(getContext(), resource);
}

} // namespace kren::cluster
