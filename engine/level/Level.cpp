/*
 * Finds the file for a level, supplies the nodes its entries ask for and resolves the files they
 * refer to. Levels nested through adoptNested share one LoadState, so a path already requested in
 * the same load is served from its file map. Cluster files go into m_clusters, which createObject
 * searches before it asks the manager.
 */
#include "engine/level/Level.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/cluster/ClusterResource.h"
#include "engine/file/Path.h"
#include "engine/framework/Context.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelResource.h"
#include "engine/resource/ResourceManager.h"

namespace zek::level {

Level::Level(const std::shared_ptr<framework::Context>& context)
    : LevelGroup(nullptr, levelType, 0)
    , m_context(context)
{
}

Level::~Level() = default;

void Level::load(const std::string& path)
{
    m_referencePath = path;
    const std::shared_ptr<framework::Context> context = getContext();
    if (!context) {
        return;
    }
    // Only a level at depth 0 starts a new state; a nested one keeps the state adoptNested gave
    // it, and with it the files already requested.
    if (m_referenceDepth == 0) {
        m_load = std::make_shared<LoadState>(); // a new top-level load
    }
    const auto self = std::static_pointer_cast<Level>(shared_from_this());
    if (const auto found = m_load->files.find(path); found != m_load->files.end()) {
        m_resource = found->second;
        m_resource->addLevel(self); // built now when the bytes are here, else when they come
        return;
    }
    m_resource = context->getResourceManager().loadLevel(path, self);
    m_load->files.emplace(path, m_resource);
}

std::shared_ptr<LevelNode> Level::createNode(std::uint32_t typeId, std::uint32_t nodeId)
{
    const auto self = std::static_pointer_cast<Level>(shared_from_this());
    switch (typeId) {
    case clusterType:
        return std::make_shared<LevelCluster>(self, typeId, nodeId);
    case groupType:
        return std::make_shared<LevelGroup>(self, typeId, nodeId);
    case nodeType:
        return std::make_shared<LevelNode>(self, typeId, nodeId);
    case levelType:
        return adoptNested(std::make_shared<Level>(getContext()));
    default:
        // An unknown type gives an empty pointer, which lets loadEntry try the tag as something
        // other than a child.
        return {};
    }
}

std::shared_ptr<Level> Level::adoptNested(std::shared_ptr<Level> nested)
{
    // With a limit of 16, a level at depth 15 can still hold one at depth 16, but that one can
    // hold none. This ends a chain of files that refer to themselves.
    if (!nested || m_referenceDepth >= maxReferenceDepth) {
        return {};
    }
    // An inline level has no file of its own, so its cluster names resolve against the holder's
    // path. For a referenced level, load overwrites this value.
    nested->m_referencePath = m_referencePath;
    nested->m_referenceDepth = m_referenceDepth + 1;
    nested->m_load = m_load;
    return nested;
}

bool Level::takeNode()
{
    if (m_load->nodes >= maxNodes) {
        return false;
    }
    ++m_load->nodes;
    return true;
}

std::shared_ptr<LevelNode> Level::loadReference(std::uint32_t kind, const std::string& path)
{
    if (kind == levelType) {
        // createNode is virtual, so a derived level can supply its own class here; the cast gives
        // null if the result is not a level.
        auto nested = std::dynamic_pointer_cast<Level>(createNode(levelType, 0));
        if (nested) {
            nested->load(path); // under this load's budget
        }
        return nested;
    }
    if (kind == clusterReference) {
        loadCluster(path);
    }
    // A cluster reference adds to m_clusters and puts no node in the tree.
    return {};
}

std::shared_ptr<cluster::ClusterManager> Level::getClusterManager()
{
    return {};
}

void Level::loadCluster(const std::string& name)
{
    const std::shared_ptr<cluster::ClusterManager> manager = getClusterManager();
    if (!manager) {
        return;
    }
    // A level file "a/b.tmlvlx" and the name "c" give "a/c.tmclsx".
    const std::string path = file::directoryOf(m_referencePath) + "/" + name + ".tmclsx";
    if (std::shared_ptr<cluster::ClusterResource> resource = manager->loadCluster(path)) {
        m_clusters.push_back(std::move(resource));
    }
}

void Level::layout()
{
    // The qualification is needed because Level::layout() hides the base overload that takes a
    // parameter.
    LevelNode::layout(LayoutParam {});
}

void Level::placeNode(const std::shared_ptr<LevelNode>& node, const std::shared_ptr<LevelNode>& relativeTo)
{
    if (!node) {
        return;
    }
    LayoutParam param;
    if (relativeTo) {
        // This is the matrix stored by the last layout, so relativeTo must have been laid out
        // first.
        param.matrix = relativeTo->worldMatrix();
    }
    param.extent = extent();
    node->applyLayout(param);
}

std::shared_ptr<cluster::ClusterObject> Level::createObject(std::uint32_t modelId)
{
    const std::shared_ptr<cluster::ClusterManager> manager = getClusterManager();
    if (!manager) {
        return {};
    }
    for (const auto& resource : m_clusters) {
        if (std::shared_ptr<cluster::Cluster> model = resource->findModel(modelId)) {
            return manager->makeObject(model);
        }
    }
    return manager->createObject(modelId);
}

} // namespace zek::level
