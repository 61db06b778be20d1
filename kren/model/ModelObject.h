#pragma once
// A game model object: an engine model object that knows the game context of the
// scene that owns it, loads its model (with the textures of a texture folder)
// through that context's resource manager, and can be moved by a behaviour. Base of
// the battle's tiles, dice, table map and riichi sticks.
//
// Threads: construction, `loadModel`, `isModelReady`, `applyModel` and `onUpdate`
// on the frame (update) thread; the model loads on the resource loader thread and
// is built on the window thread.

#include "engine/model/ModelObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::model {

class Behavior;
class ModelResource;

class ModelObject : public zek::model::ModelObject {
public:
    // `context`: the context of the owning scene, kept weakly.
    explicit ModelObject(const std::shared_ptr<framework::Context>& context);
    ~ModelObject() override;

    // The engine's update (animation, mesh objects), then the behaviour evaluated with the
    // context's frame time and copied into the object's own transform.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;

    // Replaces or drops the behaviour; the transform stays where the last evaluation left it.
    void setBehavior(std::shared_ptr<Behavior> behavior);
    void clearBehavior();
    const std::shared_ptr<Behavior>& behavior() const { return m_behavior; }

    // Requests a new model resource for the path and texture folder; false (and nothing requested)
    // when the context is gone.
    bool loadModel(const std::string& path, const std::string& textureFolder);
    // The resource is set and loaded and every texture of its model is loaded.
    bool isModelReady() const;
    // Binds the loaded model; nothing before the resource has its model.
    void applyModel();

    // Empty once the owning scene's context is gone.
    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }
    const std::shared_ptr<ModelResource>& resource() const { return m_resource; }

protected:
    // A behaviour's end sound, through the context's sound player.
    virtual void playSoundEffect(std::uint32_t id, float volume);

private:
    std::weak_ptr<framework::Context> m_context;
    std::shared_ptr<ModelResource> m_resource;
    std::shared_ptr<Behavior> m_behavior;
};

} // namespace kren::model
