/*
 * Builds a model from a resource's bytes. The upload takes an empty model from the virtual
 * createModel, loads it through a reader and records its buffer size.
 */
#include "engine/model/ModelResource.h"

#include "engine/model/Model.h"
#include "engine/render/Renderer.h"

namespace zek::model {

ModelResource::ModelResource(std::string path)
    : Resource(std::move(path))
{
}

ModelResource::~ModelResource() = default;

std::shared_ptr<Model> ModelResource::createModel(const std::shared_ptr<framework::Context>& context)
{
    // The resource must already be owned by a shared pointer, otherwise shared_from_this throws.
    return std::make_shared<Model>(context, std::static_pointer_cast<Resource>(shared_from_this()));
}

void ModelResource::upload(resource::ResourceManager& manager, render::Renderer& renderer)
{
    std::shared_ptr<Model> model = createModel(renderer.context());
    if (model) {
        binary::BinaryReader reader = makeReader();
        model->load(reader, renderer); // a bad file leaves what was read before
        m_memorySize = model->bufferBytes();
    }
    // Published only after loading, so until here model() still gives the previous one.
    m_model = std::move(model);
    Resource::upload(manager, renderer);
}

} // namespace zek::model
