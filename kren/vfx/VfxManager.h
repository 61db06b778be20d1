#pragma once
// The battle's cluster manager for its effect clusters: a game cluster manager with no behaviour of
// its own, kept apart from the UI manager so effects are neither hit-tested nor drawn with the UI.

#include "kren/cluster/ClusterManager.h"

namespace kren::vfx {

class VfxManager : public cluster::ClusterManager {
public:
    using cluster::ClusterManager::ClusterManager;
};

} // namespace kren::vfx
