#pragma once
// Loads cluster files, keeps them in load order and makes instances of their
// models by 32-bit model id; the instances are its children, so they are
// updated and drawn with it until they detach. Update thread only; models
// become available once their resource has been uploaded on the render thread.

#include "engine/framework/ComponentNode.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

namespace zek::framework {
class Context;
}

namespace zek::cluster {

class Cluster;
class ClusterObject;
class ClusterResource;

class ClusterManager : public framework::ComponentNode {
public:
    explicit ClusterManager(const std::shared_ptr<framework::Context>& context);
    ~ClusterManager() override;

    virtual std::shared_ptr<Cluster> createCluster(const std::shared_ptr<ClusterResource>& resource);
    virtual std::shared_ptr<ClusterObject> newObject();

    // The context's resource manager's cluster resource for the path (cached or
    // new), appended to this manager's list. Empty without a context.
    std::shared_ptr<ClusterResource> loadCluster(const std::string& path);
    // An object of the model from the first loaded cluster that has the id; empty when none.
    std::shared_ptr<ClusterObject> createObject(std::uint32_t modelId);
    // An object of the given model, added as a child.
    std::shared_ptr<ClusterObject> makeObject(const std::shared_ptr<Cluster>& model);
    // The last child cluster object hit by the point (the one drawn on top); its
    // local point is written to `local` when given.
    std::shared_ptr<ClusterObject> hitTest(const glm::vec2& point, glm::vec2* local = nullptr);

    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }
    const std::vector<std::shared_ptr<ClusterResource>>& clusters() const { return m_clusters; }

private:
    std::weak_ptr<framework::Context> m_context;
    std::vector<std::shared_ptr<ClusterResource>> m_clusters;
};

} // namespace zek::cluster
