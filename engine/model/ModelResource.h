#pragma once
// A model file (".tmmdlx") as a resource: the model is built on the render
// thread from the file's bytes, which stay with the model for what it reads in place.

#include "engine/resource/Resource.h"

#include <memory>

namespace zek::framework {
class Context;
}

namespace zek::model {

class Model;

class ModelResource : public resource::Resource {
public:
    explicit ModelResource(std::string path);
    ~ModelResource() override;

    // A new engine model for this resource; the game makes its own model class.
    virtual std::shared_ptr<Model> createModel(const std::shared_ptr<framework::Context>& context);

    // Builds the model (a bad file leaves it partly built), then the loaded flag.
    void upload(resource::ResourceManager& manager, render::Renderer& renderer) override;
    std::uint32_t getMemorySize() const override { return m_memorySize; }

    const std::shared_ptr<Model>& model() const { return m_model; }

private:
    std::shared_ptr<Model> m_model;
    std::uint32_t m_memorySize = 0;
};

} // namespace zek::model
