#pragma once
// A game cluster: the engine's cluster whose meshes are the game's kinds by mesh type
// (text meshes and the user meshes of scroll lists, movies, camera and profile
// pictures), and whose textures whose names begin with "_cmn_" come from the "common"
// folder beside the cluster's own. Built on the window (render) thread.

#include "engine/cluster/Cluster.h"

#include <string>
#include <string_view>

namespace kren::cluster {

// The texture file for a cluster at `clusterPath`: its directory (a "_cmn_" name
// swaps the directory's last component for "common"), "/", the name, ".bin".
std::string clusterTexturePath(std::string_view clusterPath, std::string_view name);

class Cluster : public zek::cluster::Cluster {
public:
    using zek::cluster::Cluster::Cluster;
    ~Cluster() override;

    std::shared_ptr<zek::model::Mesh> createMesh(std::uint32_t tag, std::uint32_t key) override;
    // A model texture at clusterTexturePath; the engine cluster's answer without a resource.
    std::shared_ptr<zek::render::Texture> loadTexture(
        zek::render::Renderer& renderer, const std::shared_ptr<zek::render::Texture>& description) override;
};

} // namespace kren::cluster
