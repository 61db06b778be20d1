/*
 * Turns cluster files into live objects: loadCluster collects resources, createObject searches
 * them for a model id, and makeObject wraps the model in an object that becomes a child of this
 * node. Hit tests then walk those same children. The manager passes itself on as a shared pointer,
 * so it must already be owned by one before it loads a file or makes an object.
 */
#include "engine/cluster/ClusterManager.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/cluster/ClusterResource.h"
#include "engine/framework/Context.h"
#include "engine/resource/ResourceManager.h"

namespace zek::cluster {

ClusterManager::ClusterManager(const std::shared_ptr<framework::Context>& context)
    : m_context(context)
{
}

ClusterManager::~ClusterManager() = default;

std::shared_ptr<Cluster> ClusterManager::createCluster(const std::shared_ptr<ClusterResource>& resource)
{
    // The context may be gone by now; the cluster then gets an empty one, which its loadTexture
    // checks for.
    return std::make_shared<Cluster>(getContext(), resource);
}

std::shared_ptr<ClusterObject> ClusterManager::newObject()
{
    return std::make_shared<ClusterObject>(std::static_pointer_cast<framework::ComponentNode>(shared_from_this()));
}

std::shared_ptr<ClusterResource> ClusterManager::loadCluster(const std::string& path)
{
    const std::shared_ptr<framework::Context> context = getContext();
    if (!context) {
        return {};
    }
    const auto self = std::static_pointer_cast<ClusterManager>(shared_from_this());
    std::shared_ptr<ClusterResource> resource = context->getResourceManager().loadCluster(path, self);
    if (resource) {
        // The list holds the resource strongly while the resource holds the manager weakly, so the
        // two do not keep each other alive.
        m_clusters.push_back(resource);
    }
    return resource;
}

std::shared_ptr<ClusterObject> ClusterManager::createObject(std::uint32_t modelId)
{
    // Load order decides when two files share a model id: the earlier file's model is taken.
    for (const auto& resource : m_clusters) {
        if (std::shared_ptr<Cluster> model = resource->findModel(modelId)) {
            return makeObject(model);
        }
    }
    return {};
}

std::shared_ptr<ClusterObject> ClusterManager::makeObject(const std::shared_ptr<Cluster>& model)
{
    std::shared_ptr<ClusterObject> object = newObject();
    // newObject is virtual, so an override may answer with nothing; no child is added then.
    if (!object) {
        return {};
    }
    object->setModel(model);
    addChild(object);
    return object;
}

std::shared_ptr<ClusterObject> ClusterManager::hitTest(const glm::vec2& point, glm::vec2* local)
{
    std::shared_ptr<ClusterObject> hit;
    glm::vec2 hitPoint { 0.0f };
    for (std::uint32_t i = 0; i < childCount(); ++i) {
        auto object = std::dynamic_pointer_cast<ClusterObject>(getChild(i));
        glm::vec2 at;
        // The loop does not stop at a hit, so a later child replaces an earlier one. The point
        // goes to a temporary first, which leaves the caller's `local` untouched when nothing is
        // hit.
        if (object && object->hitTest(point, &at)) {
            hit = std::move(object);
            hitPoint = at;
        }
    }
    if (hit && local != nullptr) {
        *local = hitPoint;
    }
    return hit;
}

} // namespace zek::cluster
