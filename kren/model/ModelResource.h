#pragma once
// A game model file as a resource: its textures lie in a folder beside the model
// (`textureFolder`, relative to the model's directory), and an optional callable runs
// right after the upload. Loaded on the resource loader thread, uploaded (and the
// callable run) on the window (render) thread.

#include "engine/model/ModelResource.h"

#include <functional>
#include <memory>
#include <string>

namespace kren::model {

class ModelResource : public zek::model::ModelResource {
public:
    using Uploaded = std::function<void(ModelResource& resource)>;

    ModelResource(std::string path, std::string textureFolder);
    ~ModelResource() override;

    // The engine's upload, then `onUploaded` when set.
    void upload(zek::resource::ResourceManager& manager, zek::render::Renderer& renderer) override;
    // A game model, which looks for its textures in the texture folder.
    std::shared_ptr<zek::model::Model> createModel(
        const std::shared_ptr<zek::framework::Context>& context) override;

    const std::string& textureFolder() const { return m_textureFolder; }

    Uploaded onUploaded;

private:
    std::string m_textureFolder;
};

} // namespace kren::model
