/*
 * Makes the engine's resource build game models that can find their texture folder, and reports
 * each finished upload through onUploaded.
 */
#include "kren/model/ModelResource.h"

#include "kren/model/Model.h"

namespace kren::model {

ModelResource::ModelResource(std::string path, std::string textureFolder)
    : zek::model::ModelResource(std::move(path))
    , m_textureFolder(std::move(textureFolder))
{
}

ModelResource::~ModelResource() = default;

void ModelResource::upload(zek::resource::ResourceManager& manager, zek::render::Renderer& renderer)
{
    zek::model::ModelResource::upload(manager, renderer);
    if (onUploaded) {
        onUploaded(*this);
    }
}

std::shared_ptr<zek::model::Model> ModelResource::createModel(
    const std::shared_ptr<zek::framework::Context>& context)
{
    // The model gets this resource so that Model::loadTexture() can read the folder from it.
    // shared_from_this() needs a shared_ptr owner.
    return std::make_shared<Model>(
        context, std::static_pointer_cast<zek::resource::Resource>(shared_from_this()));
}

} // namespace kren::model
