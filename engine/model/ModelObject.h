#pragma once
// One instance of a model in the component tree: its own transform, one mesh
// object per mesh, its own copy of the model's skeleton posed by its animation
// manager, the bone and skin matrices computed from it on every render, and the
// physics objects of the model. Updated on the frame thread, drawn on the
// window thread (the frame mutex keeps the two apart).

#include "engine/animation/AnimationOwner.h"
#include "engine/framework/Component.h"
#include "engine/math/ScaleLocator.h"
#include "engine/model/Skeleton.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <span>
#include <vector>

namespace zek::animation {
class AnimationManager;
class AnimationScheduler;
}
namespace zek::physics {
class PhysicsWorld;
}
namespace zek::render {
class TextureArray;
}
namespace zek::util {
struct Duration;
}

namespace zek::model {

class MeshObject;
class Model;

class ModelObject : public framework::Component, public animation::AnimationOwner {
public:
    // Something the object hangs on: it writes the matrix applied before the locator.
    class TransformSource {
    public:
        virtual ~TransformSource() = default;
        virtual void writeMatrix(glm::mat4& matrix) const = 0;
    };

    using PhysicsObject = physics::PhysicsWorld;

    ModelObject();
    ~ModelObject() override;
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    bool render(render::Renderer& renderer, const render::RenderParam& param) override;
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    void onUpdate(std::shared_ptr<framework::Context> context) override;

    virtual std::shared_ptr<animation::AnimationScheduler> createScheduler();
    virtual void onModelSet();
    virtual void onPhysicsObjectAdded(const std::shared_ptr<PhysicsObject>& object);
    virtual void onPhysicsObjectRemoved(const std::shared_ptr<PhysicsObject>& object);
    // Moves the locator by the matrix's translation, taken in the object's axes.
    virtual void translateLocal(const glm::mat4& matrix);

    // Releases the previous model, then builds mesh objects, skeleton and physics
    // for this one (which may be empty). The object must be owned by a shared pointer.
    void setModel(std::shared_ptr<Model> model);
    void releaseModel();

    // The first mesh object whose key and type match (0 matches any).
    std::shared_ptr<MeshObject> findMeshObject(std::uint32_t key, std::uint32_t type) const;
    // Throws std::out_of_range for an index at or beyond the count.
    const std::shared_ptr<MeshObject>& getMeshObject(std::size_t index) const;
    std::size_t meshObjectCount() const { return m_meshObjects.size(); }
    animation::AnimationManager& getAnimationManager();
    bool hasAnimationManager() const { return m_animationManager != nullptr; }
    // Identity without bone matrices, for -1 or for an index beyond them.
    glm::mat4 getBoneMatrix(std::int32_t index) const;
    void updateAnimation(const Skeleton& skeleton, float weight) override;
    // The animation step of onUpdate for a step given directly.
    void advance(const util::Duration& step);
    void loadPhysics(std::span<const std::uint8_t> archive);
    void removePhysicsObject(const std::shared_ptr<PhysicsObject>& object);

    // The bone whose motion moves the object (0: none); its index is looked up
    // in the object's skeleton (-1 when it has no such bone).
    void setRootBoneId(std::uint32_t boneId);
    std::uint32_t rootBoneId() const { return m_rootBoneId; }
    std::int32_t rootBoneIndex() const { return m_rootBoneIndex; }
    void setAttachment(std::shared_ptr<TransformSource> attachment) { m_attachment = std::move(attachment); }

    math::ScaleLocator& locator() { return m_locator; }
    const math::ScaleLocator& locator() const { return m_locator; }
    const std::shared_ptr<Model>& model() const { return m_model; }
    const std::shared_ptr<render::TextureArray>& textures() const { return m_textures; }
    const Skeleton& skeleton() const { return m_skeleton; }
    const std::vector<glm::mat4>& boneMatrices() const { return m_boneMatrices; }
    const std::vector<glm::mat4>& skinMatrices() const { return m_skinMatrices; }
    const std::vector<std::shared_ptr<PhysicsObject>>& physicsObjects() const { return m_physicsObjects; }

protected:
    // Object matrix, textures and bone palette into the param (the skip flag without a model).
    void prepareParam(render::Renderer& renderer, render::RenderParam& param);

private:
    math::ScaleLocator m_locator;
    std::shared_ptr<Model> m_model;
    std::shared_ptr<render::TextureArray> m_textures;
    std::vector<std::shared_ptr<MeshObject>> m_meshObjects;
    Skeleton m_skeleton;
    std::vector<glm::mat4> m_boneMatrices;
    std::vector<glm::mat4> m_skinMatrices;
    std::unique_ptr<animation::AnimationManager> m_animationManager;
    std::uint32_t m_rootBoneId = 0;
    std::int32_t m_rootBoneIndex = -1;
    std::vector<std::shared_ptr<PhysicsObject>> m_physicsObjects;
    std::shared_ptr<TransformSource> m_attachment;
};

} // namespace zek::model
