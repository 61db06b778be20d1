#pragma once
// An instance of a cluster model: plays the cluster's named clips, chains each
// to the clip it names next, leaves its owner when a clip without successor
// ends, answers hit tests against its model's bounds and exposes its meshes by
// 32-bit mesh id. Update thread only.

#include "engine/animation/Animation.h"
#include "engine/model/ModelObject.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string_view>

namespace zek::framework {
class ComponentNode;
}
namespace zek::model {
class MeshObject;
class TextMeshObject;
class UserMeshObject;
} // namespace zek::model

namespace zek::cluster {

class Cluster;

class ClusterObject : public model::ModelObject, public animation::Animation::Listener {
public:
    // The owner is the node that holds the object as a child; kept weakly.
    explicit ClusterObject(const std::shared_ptr<framework::ComponentNode>& owner);
    ~ClusterObject() override;

    // The id of its cluster model; 0 without one.
    std::uint32_t getId() const;
    // False (nothing changes) without clip data or a definition for the id, or
    // when the clip cannot be played.
    bool playAnimation(std::uint32_t animationId);
    // Leaves the owner's children; nothing when the owner is gone.
    void detach();
    bool isDetached() const;
    std::shared_ptr<framework::ComponentNode> getOwner() const { return m_owner.lock(); }
    // Local point inside [min, max) of the bounds in x and y, for a touchable,
    // visible model with both bounds corners.
    bool hitTest(const glm::vec2& point, glm::vec2* local = nullptr) const;

    // The first text (or user) mesh object, in mesh order, whose mesh key is
    // the id; id 0 takes the first of its kind. Empty when there is none.
    std::shared_ptr<model::TextMeshObject> findTextMeshObject(std::uint32_t meshId) const;
    std::shared_ptr<model::UserMeshObject> findUserMeshObject(std::uint32_t meshId) const;
    // Sets the text of that text mesh object and answers it; empty when none.
    std::shared_ptr<model::TextMeshObject> setText(std::string_view text, std::uint32_t meshId);

    using model::ModelObject::setVisible;
    // The mesh object of that id (any kind) with its visible or hidden bit set
    // or cleared; empty when no mesh has the id.
    std::shared_ptr<model::MeshObject> setVisible(std::uint32_t meshId, bool visible);
    std::shared_ptr<model::MeshObject> setHidden(std::uint32_t meshId, bool hidden);

    void onAnimationFinished(animation::Animation& animation) override;
    void onAnimationLoop(animation::Animation& animation) override;

    std::uint32_t currentAnimationId() const { return m_currentAnimation; }
    std::uint32_t nextAnimationId() const { return m_nextAnimation; }
    std::shared_ptr<Cluster> cluster() const;

private:
    std::weak_ptr<framework::ComponentNode> m_owner;
    std::uint32_t m_currentAnimation = 0;
    std::uint32_t m_nextAnimation = 0;
};

} // namespace zek::cluster
