/*
 * Ties one placed model to its animations, its owner and its meshes. playAnimation looks up the
 * clip range in the cluster, starts it and registers this object as listener; the finish and loop
 * callbacks then use the remembered next id to start the following clip or to leave the owner. The
 * current and next ids are the only state that links these steps. Hit tests and mesh lookups read
 * the model and its mesh objects and do not depend on playback.
 */
#include "engine/cluster/ClusterObject.h"

#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/cluster/Cluster.h"
#include "engine/framework/ComponentNode.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"

#include <glm/matrix.hpp>

namespace zek::cluster {

ClusterObject::ClusterObject(const std::shared_ptr<framework::ComponentNode>& owner)
    : m_owner(owner)
{
}

ClusterObject::~ClusterObject() = default;

std::shared_ptr<Cluster> ClusterObject::cluster() const
{
    // Gives an empty pointer both without a model and for a model that is not a cluster, so
    // callers need a single check.
    return std::dynamic_pointer_cast<Cluster>(model());
}

std::uint32_t ClusterObject::getId() const
{
    const std::shared_ptr<Cluster> own = cluster();
    return own ? own->getId() : 0;
}

bool ClusterObject::playAnimation(std::uint32_t animationId)
{
    const std::shared_ptr<Cluster> own = cluster();
    if (!own || !own->hasClipData()) {
        return false;
    }
    const auto definition = own->findClipDefinition(animationId);
    if (!definition) {
        return false;
    }
    animation::AnimationRequest request;
    request.clipId = animationId;
    request.startFrame = static_cast<std::int32_t>(definition->start);
    request.endFrame = static_cast<std::int32_t>(definition->end);
    // A clip that names itself as successor loops: id 7 with next 7 gets the loop flag, while id 7
    // with next 9 plays once and hands over to 9.
    if (definition->next == animationId) {
        request.flags |= animation::AnimationRequest::kLoop;
    }
    const std::shared_ptr<animation::Animation> played = getAnimationManager().play(own->clipData(), request);
    if (!played) {
        return false;
    }
    // The ids change only after play has succeeded, so a failed request leaves the running chain
    // as it was. They are set before the listener is added, so a callback sees the ids of the new
    // clip.
    m_currentAnimation = animationId;
    m_nextAnimation = definition->next;
    played->addListener(this);
    return true;
}

void ClusterObject::detach()
{
    const std::shared_ptr<framework::ComponentNode> owner = m_owner.lock();
    if (!owner) {
        return;
    }
    // The owner link is cleared before removeChild because the removal may drop the last reference
    // to this object; no member may be touched after that call. The local `owner` keeps the node
    // alive meanwhile.
    m_owner.reset();
    owner->removeChild(this);
}

bool ClusterObject::isDetached() const
{
    return m_owner.expired();
}

bool ClusterObject::hitTest(const glm::vec2& point, glm::vec2* local) const
{
    const std::shared_ptr<Cluster> own = cluster();
    constexpr std::uint32_t bothCorners = model::Model::minimumFlag | model::Model::maximumFlag;
    // Both corner bits are required together, since a box with only one known corner cannot be
    // tested.
    if (!own || !own->isTouchable() || !isVisible() || (own->boundsFlags() & bothCorners) != bothCorners) {
        return false;
    }
    // The point is brought into model space instead of moving the box out, so a rotated or scaled
    // object is still tested against an upright box.
    const glm::vec4 at = glm::inverse(locator().getMatrix()) * glm::vec4(point, 0.0f, 1.0f);
    const glm::vec3& minimum = own->boundsMinimum();
    const glm::vec3& maximum = own->boundsMaximum();
    // With x bounds 0 and 10, x = 0 hits and x = 10 misses, so boxes that share an edge do not
    // both claim it. Writing the test as a negated "inside" also rejects NaN coordinates.
    if (!(minimum.x <= at.x && at.x < maximum.x && minimum.y <= at.y && at.y < maximum.y)) {
        return false;
    }
    if (local != nullptr) {
        *local = { at.x, at.y };
    }
    return true;
}

namespace {

template<class Kind>
std::shared_ptr<Kind> findMeshObjectOfKind(const model::ModelObject& object, std::uint32_t meshId)
{
    for (std::size_t i = 0; i < object.meshObjectCount(); ++i) {
        const std::shared_ptr<model::MeshObject>& mesh = object.getMeshObject(i);
        if (meshId == 0 || mesh->getMeshKey() == meshId) {
            // A mesh with the right key but another kind does not end the search; a later one with
            // the same key may still match.
            if (auto found = std::dynamic_pointer_cast<Kind>(mesh)) {
                return found;
            }
        }
    }
    return {};
}

} // namespace

std::shared_ptr<model::TextMeshObject> ClusterObject::findTextMeshObject(std::uint32_t meshId) const
{
    return findMeshObjectOfKind<model::TextMeshObject>(*this, meshId);
}

std::shared_ptr<model::UserMeshObject> ClusterObject::findUserMeshObject(std::uint32_t meshId) const
{
    return findMeshObjectOfKind<model::UserMeshObject>(*this, meshId);
}

std::shared_ptr<model::TextMeshObject> ClusterObject::setText(std::string_view text, std::uint32_t meshId)
{
    std::shared_ptr<model::TextMeshObject> object = findTextMeshObject(meshId);
    if (object) {
        object->setText(text);
    }
    return object;
}

std::shared_ptr<model::MeshObject> ClusterObject::setVisible(std::uint32_t meshId, bool visible)
{
    std::shared_ptr<model::MeshObject> object = findMeshObject(meshId, 0);
    if (object) {
        object->setVisible(visible);
    }
    return object;
}

std::shared_ptr<model::MeshObject> ClusterObject::setHidden(std::uint32_t meshId, bool hidden)
{
    std::shared_ptr<model::MeshObject> object = findMeshObject(meshId, 0);
    if (object) {
        object->setHidden(hidden);
    }
    return object;
}

void ClusterObject::onAnimationFinished(animation::Animation&)
{
    // Id 0 stands for no successor. Detaching may destroy this object, so nothing follows it.
    if (m_nextAnimation != 0) {
        playAnimation(m_nextAnimation);
    } else {
        detach();
    }
}

void ClusterObject::onAnimationLoop(animation::Animation& animation)
{
    // A clip that is its own successor just keeps looping; with any other successor the end of a
    // pass counts as the end of the clip.
    if (m_nextAnimation != m_currentAnimation) {
        onAnimationFinished(animation);
    }
}

} // namespace zek::cluster
