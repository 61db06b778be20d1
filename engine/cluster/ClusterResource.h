#pragma once
// A cluster file (".tmclsx") as a resource: on the render thread every entry
// tagged as a cluster model becomes a cluster made by the cluster manager,
// stored under the entry's key (a later entry with the same key replaces the
// earlier). Without the manager no model is built.

#include "engine/resource/Resource.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zek::cluster {

class Cluster;
class ClusterManager;

class ClusterResource : public resource::Resource {
public:
    ClusterResource(std::string path, const std::shared_ptr<ClusterManager>& manager);
    ~ClusterResource() override;

    void upload(resource::ResourceManager& manager, render::Renderer& renderer) override;

    std::shared_ptr<Cluster> findModel(std::uint32_t id) const;
    const std::map<std::uint32_t, std::shared_ptr<Cluster>>& models() const { return m_models; }

private:
    std::weak_ptr<ClusterManager> m_manager;
    std::map<std::uint32_t, std::shared_ptr<Cluster>> m_models;
};

} // namespace zek::cluster
