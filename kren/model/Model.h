#pragma once
// A game model: an engine model whose textures are looked up in the texture folder
// its resource names, beside the model file. Built on the window (render) thread.

#include "engine/model/Model.h"

#include <string>
#include <string_view>

namespace kren::model {

// "<directory of modelPath>/<textureFolder>/<name>.bin", separators normalised.
std::string texturePath(std::string_view modelPath, std::string_view textureFolder, std::string_view name);

class Model : public zek::model::Model {
public:
    using zek::model::Model::Model;
    ~Model() override;

    // A model texture at texturePath through the resource manager; the bare description when the
    // resource, the context or its resource manager is gone.
    std::shared_ptr<zek::render::Texture> loadTexture(
        zek::render::Renderer& renderer, const std::shared_ptr<zek::render::Texture>& description) override;
};

} // namespace kren::model
