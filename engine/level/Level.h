#pragma once
// A tree of placed nodes read from a level file (".tmlvlx"): every screen,
// window and dialog is one. The level asks the resource manager for its file;
// the tree is built on the update thread when the bytes arrive. It lays the
// tree out, makes the objects of its cluster nodes through a cluster manager
// (the game supplies one), and resolves the level and cluster files its nodes
// refer to. Update thread only.
//
// File references nest: a level file that refers to itself, directly or not,
// would load forever, so references nested deeper than maxReferenceDepth are
// refused.

#include "engine/level/LevelGroup.h"

#include <memory>
#include <string>
#include <vector>

namespace zek::cluster {
class ClusterManager;
class ClusterObject;
class ClusterResource;
}
namespace zek::framework {
class Context;
}

namespace zek::level {

class LevelResource;

class Level : public LevelGroup {
public:
    static constexpr int maxReferenceDepth = 16;

    explicit Level(const std::shared_ptr<framework::Context>& context);
    ~Level() override;

    virtual std::shared_ptr<LevelNode> loadReference(std::uint32_t kind, const std::string& path);
    virtual std::shared_ptr<LevelNode> createNode(std::uint32_t typeId, std::uint32_t nodeId);
    // Empty in the engine; the game's levels answer theirs.
    virtual std::shared_ptr<cluster::ClusterManager> getClusterManager();
    // "<folder of the level file>/<name>.tmclsx" through the cluster manager.
    virtual void loadCluster(const std::string& name);

    // Requests the level file; the tree arrives on a later update.
    void load(const std::string& path);
    // Builds the tree from a level archive (what the level resource calls).
    using LevelGroup::load;
    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }
    // Lays the tree out from the identity, extent (0, 0, 0).
    void layout();
    // The node's applyLayout under the second node's world matrix (the identity
    // without one) and this level's extent.
    void placeNode(const std::shared_ptr<LevelNode>& node, const std::shared_ptr<LevelNode>& relativeTo = {});
    // An object of the model from this level's own clusters (load order), else
    // from any cluster the manager has loaded; empty without a manager.
    std::shared_ptr<cluster::ClusterObject> createObject(std::uint32_t modelId);

    const std::shared_ptr<LevelResource>& resource() const { return m_resource; }
    const std::vector<std::shared_ptr<cluster::ClusterResource>>& clusters() const { return m_clusters; }
    // The file cluster names are resolved against: the level's own, or for a
    // level written inline, that of the level that holds it.
    const std::string& referencePath() const { return m_referencePath; }
    int referenceDepth() const { return m_referenceDepth; }

private:
    std::weak_ptr<framework::Context> m_context;
    std::shared_ptr<LevelResource> m_resource;
    std::vector<std::shared_ptr<cluster::ClusterResource>> m_clusters;
    std::string m_referencePath;
    int m_referenceDepth = 0;
};

} // namespace zek::level
