/*
 * Loads a model in separate steps and moves the object along its behaviour. loadModel() only
 * requests the resource, isModelReady() tells when it and its textures have arrived, and
 * applyModel() binds it. Independently of that, onUpdate() lets a set behaviour overwrite the
 * object's transform.
 */
#include "kren/model/ModelObject.h"

#include "engine/model/Model.h"
#include "engine/render/TextureArray.h"
#include "engine/resource/ResourceLists.h"
#include "engine/resource/ResourceManager.h"
#include "kren/framework/Context.h"
#include "kren/model/Behavior.h"
#include "kren/model/ModelResource.h"
#include "kren/sound/SoundPlayer.h"

#include <vector>

namespace kren::model {

ModelObject::ModelObject(const std::shared_ptr<framework::Context>& context)
    : m_context(context)
{
}

ModelObject::~ModelObject() = default;

void ModelObject::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // The engine's update runs first, so the behaviour's transform is the one that stands at the
    // end.
    zek::model::ModelObject::onUpdate(context);
    if (!m_behavior) {
        return;
    }
    // Held for the call: a sound callback may replace the behaviour.
    const std::shared_ptr<Behavior> behavior = m_behavior;
    zek::math::ScaleLocator transform;
    // Without a context no time passes: the behaviour does not advance but still gives its current
    // transform.
    const zek::util::Duration time = context ? context->frameTime() : zek::util::Duration { 0.0, 1.0 };
    behavior->evaluate(
        transform, time, [this](std::uint32_t id, float volume) { playSoundEffect(id, volume); });
    locator() = transform;
}

void ModelObject::setBehavior(std::shared_ptr<Behavior> behavior)
{
    m_behavior = std::move(behavior);
}

void ModelObject::clearBehavior()
{
    m_behavior.reset();
}

bool ModelObject::loadModel(const std::string& path, const std::string& textureFolder)
{
    const std::shared_ptr<framework::Context> context = getContext();
    if (!context) {
        return false;
    }
    // Replacing the resource makes isModelReady() start over for the new one, while a model bound
    // earlier is left alone until applyModel().
    m_resource = std::make_shared<ModelResource>(path, textureFolder);
    context->getResourceManager().request(m_resource);
    return true;
}

bool ModelObject::isModelReady() const
{
    if (!m_resource || !m_resource->isLoaded() || !m_resource->model()) {
        return false;
    }
    // Textures load as resources of their own, so they can still be pending when the model is
    // there.
    std::vector<std::shared_ptr<zek::render::Texture>> textures;
    if (const auto& array = m_resource->model()->textures()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            textures.push_back(array->at(i));
        }
    }
    return zek::resource::allLoaded(textures);
}

void ModelObject::applyModel()
{
    // The textures are not checked here; ask isModelReady() first.
    if (m_resource && m_resource->model()) {
        setModel(m_resource->model());
    }
}

void ModelObject::playSoundEffect(std::uint32_t id, float volume)
{
    const std::shared_ptr<framework::Context> context = getContext();
    if (sound::SoundPlayer* player = context ? context->getSoundManager() : nullptr) {
        player->playSe(id, volume);
    }
}

} // namespace kren::model
