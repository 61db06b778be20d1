/*
 * Finds a model's textures in a folder beside the model file. loadTexture() takes the path and
 * folder from the model's resource and the name from the engine's texture description, and
 * texturePath() joins them.
 */
#include "kren/model/Model.h"

#include "engine/file/Path.h"
#include "engine/framework/Context.h"
#include "engine/model/ModelTexture.h"
#include "engine/render/Texture.h"
#include "engine/resource/Resource.h"
#include "kren/model/ModelResource.h"

namespace kren::model {

// With "a/b/c.x", "tex" and "wood" the result is "a/b/tex/wood.bin".
std::string texturePath(std::string_view modelPath, std::string_view textureFolder, std::string_view name)
{
    return zek::file::directoryOf(modelPath) + "/" + std::string(textureFolder) + "/" + std::string(name)
        + ".bin";
}

Model::~Model() = default;

std::shared_ptr<zek::render::Texture> Model::loadTexture(
    zek::render::Renderer& renderer, const std::shared_ptr<zek::render::Texture>& description)
{
    // A resource of another type becomes null here and takes the engine's own loading too, since
    // it has no texture folder.
    const auto resource = std::dynamic_pointer_cast<ModelResource>(getResource());
    const std::shared_ptr<zek::framework::Context> context = getContext();
    if (!resource || !context || !context->hasResourceManager()) {
        return zek::model::Model::loadTexture(renderer, description);
    }
    return std::make_shared<zek::model::ModelTexture>(*description, context->getResourceManager(),
        texturePath(resource->path(), resource->textureFolder(), description->name()));
}

} // namespace kren::model
