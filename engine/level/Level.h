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
// refused. Entries may also point back into their own archive, and a file may
// refer to one file many times, which multiplies the tree without deepening
// it, so one top-level load (its inline levels and every level file it
// refers to, however deep) takes at most maxNodes nodes and references
// together, and reads each file once: a later reference to a file of the same
// load is built from the bytes already read.

#include "engine/level/LevelGroup.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zek::cluster {
class ClusterManager;
class ClusterObject;
class ClusterResource;
} // namespace zek::cluster
namespace zek::framework {
class Context;
}

namespace zek::level {

class LevelResource;

class Level : public LevelGroup {
public:
    static constexpr int maxReferenceDepth = 16;
    static constexpr std::uint32_t maxNodes = 20000;

    explicit Level(const std::shared_ptr<framework::Context>& context);
    ~Level() override;

    virtual std::shared_ptr<LevelNode> loadReference(std::uint32_t kind, const std::string& path);
    virtual std::shared_ptr<LevelNode> createNode(std::uint32_t typeId, std::uint32_t nodeId);
    // Empty in the engine; the game's levels answer theirs.
    virtual std::shared_ptr<cluster::ClusterManager> getClusterManager();
    // "<folder of the level file>/<name>.tmclsx" through the cluster manager.
    virtual void loadCluster(const std::string& name);

    // Requests the level file; the tree arrives on a later update. A nested
    // level whose file this load has already read builds its tree at once.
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
    // Counts one more node or reference of this load; false once it has maxNodes.
    bool takeNode();

protected:
    // Makes `nested` a level held inline by this one (same reference path, one level deeper, same
    // load budget), for game levels that nest their own class; empty when nesting would be too deep.
    std::shared_ptr<Level> adoptNested(std::shared_ptr<Level> nested);

private:
    // What one top-level load shares with every level it holds or refers to.
    struct LoadState {
        std::uint32_t nodes = 0;
        std::map<std::string, std::shared_ptr<LevelResource>> files;
    };

    std::weak_ptr<framework::Context> m_context;
    std::shared_ptr<LevelResource> m_resource;
    std::vector<std::shared_ptr<cluster::ClusterResource>> m_clusters;
    std::string m_referencePath;
    int m_referenceDepth = 0;
    std::shared_ptr<LoadState> m_load = std::make_shared<LoadState>();
};

} // namespace zek::level
