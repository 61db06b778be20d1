/*
 * Picks the mesh class from the tag and the texture file from the cluster's own path and the
 * texture's name. Tags that are not the game's, and textures asked for without a resource, context
 * or resource manager, go to the engine's cluster. The path rule is a free function that works on
 * its two strings alone.
 */
#include "kren/cluster/Cluster.h"

#include "engine/file/Path.h"
#include "engine/framework/Context.h"
#include "engine/model/ModelTexture.h"
#include "engine/render/Texture.h"
#include "engine/resource/Resource.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/UserMesh.h"
#include "kren/text/TextMesh.h"

namespace kren::cluster {

namespace {
constexpr std::string_view commonPrefix = "_cmn_";
}

std::string clusterTexturePath(std::string_view clusterPath, std::string_view name)
{
    std::string directory = zek::file::directoryOf(clusterPath);
    // With the directory "ui/title" and the name "_cmn_x" the slash is at 2, so the result is
    // "ui/common/_cmn_x.bin": the prefix stays in the file name.
    if (name.size() > 4 && name.substr(0, commonPrefix.size()) == commonPrefix) {
        const std::size_t slash = directory.rfind('/');
        if (slash != std::string::npos) {
            directory = directory.substr(0, slash + 1) + "common";
        }
    }
    return directory + "/" + std::string(name) + ".bin";
}

Cluster::~Cluster() = default;

std::shared_ptr<zek::model::Mesh> Cluster::createMesh(std::uint32_t tag, std::uint32_t key)
{
    // The mesh gets a shared pointer to this cluster, so a shared pointer must already own it: not
    // callable from a constructor.
    const auto self = std::static_pointer_cast<zek::model::Model>(shared_from_this());
    switch (tag) {
    case meshType::text:
        return std::make_shared<text::TextMesh>(self, tag, key);
    case meshType::scroll:
    case meshType::movie:
    case meshType::capture:
    case meshType::profile:
    case meshType::profileAlternate:
    case meshType::silent:
    case meshType::silentAlternate:
        // The tag goes along because these seven kinds share one class.
        return std::make_shared<UserMesh>(self, tag, key);
    default:
        return zek::cluster::Cluster::createMesh(tag, key);
    }
}

std::shared_ptr<zek::render::Texture> Cluster::loadTexture(
    zek::render::Renderer& renderer, const std::shared_ptr<zek::render::Texture>& description)
{
    const std::shared_ptr<zek::resource::Resource> resource = getResource();
    const std::shared_ptr<zek::framework::Context> context = getContext();
    if (!resource || !context || !context->hasResourceManager()) {
        return zek::cluster::Cluster::loadTexture(renderer, description);
    }
    return std::make_shared<zek::model::ModelTexture>(*description, context->getResourceManager(),
        clusterTexturePath(resource->path(), description->name()));
}

} // namespace kren::cluster
