/*
 * Instances a shared model: setModel gives the object its mesh objects, a skeleton of its own and
 * physics objects, and releaseModel takes them down again. Animation blends into that skeleton,
 * and advance moves the locator by the root bone's motion. When rendering, prepareParam turns the
 * pose into skin matrices, and draw hands each mesh object its own copy of the parameters. Bone
 * matrices are refreshed only in prepareParam, so getBoneMatrix answers with the pose last
 * prepared.
 */
#include "engine/model/ModelObject.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationScheduler.h"
#include "engine/binary/ArchiveReader.h"
#include "engine/framework/Context.h"
#include "engine/model/Bone.h"
#include "engine/model/Mesh.h"
#include "engine/model/MeshObject.h"
#include "engine/model/Model.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/render/RenderParam.h"

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <stdexcept>

namespace zek::model {

namespace {
constexpr std::uint32_t physicsObjectTag = 0x3ec8fe5d;
}

ModelObject::ModelObject() = default;

ModelObject::~ModelObject()
{
    // Virtual calls in a destructor stop at this class, so an onPhysicsObjectRemoved override in a
    // derived class is not reached from here.
    releaseModel();
}

void ModelObject::setModel(std::shared_ptr<Model> model)
{
    // The argument holds its own reference, so passing the model already in use survives this
    // release.
    releaseModel();
    m_model = std::move(model);
    if (!m_model) {
        onModelSet();
        return;
    }
    m_textures = m_model->textures();
    // Throws std::bad_weak_ptr unless a shared pointer already owns the object, so a model cannot
    // be set from a constructor.
    const auto self = std::static_pointer_cast<ModelObject>(shared_from_this());
    for (const auto& mesh : m_model->meshes()) {
        if (auto object = mesh->createObject(self)) {
            m_meshObjects.push_back(std::move(object));
        }
    }
    if (const auto& source = m_model->skeletonSource(); source && source->skeleton()) {
        m_skeleton.setBones(*source->skeleton());
        const std::size_t bones = m_skeleton.getBoneCount();
        if (bones != 0) {
            m_boneMatrices.assign(bones, glm::mat4(1.0f));
            m_skinMatrices.assign(bones, glm::mat4(1.0f));
        }
    }
    if (!m_model->physicsArchive().empty()) {
        loadPhysics(m_model->physicsArchive());
    }
    // Comes last, so an override finds everything built; on the early path above it runs with a
    // null model.
    onModelSet();
}

void ModelObject::releaseModel()
{
    // Goes first, while m_model is still set for the removal hook. Each call erases one element,
    // so the loop ends.
    while (!m_physicsObjects.empty()) {
        removePhysicsObject(m_physicsObjects.back());
    }
    m_model.reset();
    m_textures.reset();
    m_meshObjects.clear();
    m_skeleton.clear();
    m_boneMatrices.clear();
    m_skinMatrices.clear();
}

std::shared_ptr<MeshObject> ModelObject::findMeshObject(std::uint32_t key, std::uint32_t type) const
{
    for (const auto& object : m_meshObjects) {
        // Zero matches anything: key 0 with a type finds the first mesh object of that type, and
        // two zeros find the first of all.
        if ((key == 0 || object->getMeshKey() == key) && (type == 0 || object->getMeshType() == type)) {
            return object;
        }
    }
    return {};
}

const std::shared_ptr<MeshObject>& ModelObject::getMeshObject(std::size_t index) const
{
    // Throws std::out_of_range past the end; the returned reference lasts only until the list
    // changes.
    return m_meshObjects.at(index);
}

animation::AnimationManager& ModelObject::getAnimationManager()
{
    if (!m_animationManager) {
        m_animationManager = std::make_unique<animation::AnimationManager>(this);
    }
    return *m_animationManager;
}

glm::mat4 ModelObject::getBoneMatrix(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_boneMatrices.size()) {
        return glm::mat4(1.0f);
    }
    return m_boneMatrices[static_cast<std::size_t>(index)];
}

void ModelObject::updateAnimation(const Skeleton& skeleton, float weight)
{
    m_skeleton.blend(skeleton, weight);
}

void ModelObject::advance(const util::Duration& step)
{
    if (m_animationManager) {
        m_animationManager->update(step);
        if (m_rootBoneId != 0) {
            translateLocal(m_animationManager->rootMotion(m_rootBoneId));
        }
    }
    for (std::size_t i = 0; i < m_meshObjects.size(); ++i) {
        m_meshObjects[i]->update(step);
    }
}

void ModelObject::onUpdate(std::shared_ptr<framework::Context> context)
{
    advance(context ? context->frameTime() : util::Duration { 0.0, 1000.0 });
}

std::shared_ptr<animation::AnimationScheduler> ModelObject::createScheduler()
{
    return std::make_shared<animation::AnimationScheduler>(shared_from_this());
}

void ModelObject::onModelSet()
{
}

void ModelObject::onPhysicsObjectAdded(const std::shared_ptr<PhysicsObject>&)
{
}

void ModelObject::onPhysicsObjectRemoved(const std::shared_ptr<PhysicsObject>&)
{
}

void ModelObject::translateLocal(const glm::mat4& matrix)
{
    const glm::vec3 t(matrix[3]);
    // Turns the step into the object's own axes before adding it; the rotation part of the
    // argument is ignored. At (10, 0, 0) with a quarter turn about Z, a step of (1, 0, 0) leads to
    // (10, 1, 0).
    const glm::vec3 moved = glm::mat3(m_locator.getMatrix()) * t + m_locator.getPosition();
    m_locator.setPosition(moved);
}

void ModelObject::loadPhysics(std::span<const std::uint8_t> archive)
{
    const std::shared_ptr<framework::Context> context = m_model ? m_model->getContext() : nullptr;
    if (!context) {
        return;
    }
    physics::PhysicsManager& manager = context->getPhysicsManager();
    binary::ArchiveReader entries(archive.data(), static_cast<std::uint32_t>(archive.size()));
    while (entries.next()) {
        if (entries.entryTag() != physicsObjectTag) {
            continue;
        }
        binary::BinaryReader entry(entries.current(), entries.remaining());
        if (auto object = manager.load(entry)) {
            // Stored before the hook runs, so an override already finds the object in the list.
            m_physicsObjects.push_back(object);
            onPhysicsObjectAdded(object);
        }
    }
}

void ModelObject::removePhysicsObject(const std::shared_ptr<PhysicsObject>& object)
{
    const std::shared_ptr<PhysicsObject> kept = object; // the argument may live in the list
    for (auto it = m_physicsObjects.begin(); it != m_physicsObjects.end(); ++it) {
        if (*it == kept) {
            m_physicsObjects.erase(it);
            onPhysicsObjectRemoved(kept);
            // erase has invalidated the iterator, so the loop must not go on; only the first match
            // is removed.
            return;
        }
    }
}

void ModelObject::setRootBoneId(std::uint32_t boneId)
{
    // The search below covers the skeleton held now, and setModel does not repeat it, so set the
    // id after the model. An id not found leaves -1, for which getBoneMatrix gives the identity.
    m_rootBoneId = boneId;
    m_rootBoneIndex = -1;
    for (std::size_t i = 0; boneId != 0 && i < m_skeleton.getBoneCount(); ++i) {
        if (m_skeleton.getBone(i).id == boneId) {
            m_rootBoneIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
}

void ModelObject::prepareParam(render::Renderer&, render::RenderParam& param)
{
    glm::mat4 object = m_locator.getMatrix();
    if (m_attachment) {
        glm::mat4 attached(1.0f);
        m_attachment->writeMatrix(attached);
        // The object's own matrix applies first, then the attachment's.
        object = attached * object;
    }
    param.multiplyModel(object);
    if (!m_model) {
        param.setSkipFlags(param.skipFlags() | render::RenderParam::skipSubmit);
        return;
    }
    param.setTextures(m_model->textures());
    if (m_model->skeletonSource() && !m_boneMatrices.empty()) {
        // Bone matrices come first because the skin matrices are built from them. The palette then
        // points into m_skinMatrices, whose storage setModel and releaseModel may change.
        m_skeleton.computeMatrices(m_boneMatrices);
        m_model->computeSkinMatrices(m_skinMatrices, m_boneMatrices);
        param.setBonePalette(m_skinMatrices.data(), m_skinMatrices.size());
    }
    if (m_rootBoneId != 0) {
        // Undoes the root bone's pose, because advance has already moved the locator by that
        // bone's motion and the step would otherwise show twice. It must follow computeMatrices to
        // use the current pose.
        param.multiplyModel(glm::inverse(getBoneMatrix(m_rootBoneIndex)));
    }
}

bool ModelObject::render(render::Renderer& renderer, const render::RenderParam& param)
{
    // Works on a copy, so the caller's parameters stay unchanged for whatever it renders next.
    render::RenderParam prepared(param);
    prepareParam(renderer, prepared);
    return Component::render(renderer, prepared);
}

void ModelObject::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    const std::size_t bones = m_skeleton.getBoneCount();
    for (std::size_t i = 0; i < m_meshObjects.size(); ++i) {
        // This copy keeps the mesh object alive even if the list changes while it renders.
        const std::shared_ptr<MeshObject> object = m_meshObjects[i];
        render::RenderParam own(param);
        const std::int32_t boneIndex = object->mesh() ? object->mesh()->boneIndex() : -1;
        // Both -1 and the bone count that boneIndexOf gives for an unknown id fail this test. A
        // matching bone contributes only colour and texture offset here, not its matrix.
        if (boneIndex >= 0 && static_cast<std::size_t>(boneIndex) < bones) {
            const Bone& bone = m_skeleton.getBone(static_cast<std::size_t>(boneIndex));
            own.setColor(own.color() * bone.colour);
            own.setUvOffset(own.uvOffset() + bone.textureOffset);
        }
        object->render(renderer, own);
    }
}

} // namespace zek::model
