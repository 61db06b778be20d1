#pragma once
// The game's cluster manager: the clusters it loads are game clusters. The UI and
// effects managers derive from it. Update thread only, as the engine's.

#include "engine/cluster/ClusterManager.h"

namespace kren::cluster {

class ClusterManager : public zek::cluster::ClusterManager {
public:
    using zek::cluster::ClusterManager::ClusterManager;
    ~ClusterManager() override;

    std::shared_ptr<zek::cluster::Cluster> createCluster(
        const std::shared_ptr<zek::cluster::ClusterResource>& resource) override;
};

} // namespace kren::cluster
