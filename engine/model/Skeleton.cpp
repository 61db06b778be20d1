/*
 * Holds a skeleton's bones as its own copies, computes their matrices in one forward pass and
 * blends another skeleton's pose into them by bone id. Adding bones records whether an id repeats,
 * and blending relies on that record to avoid a search for each bone.
 */
#include "engine/model/Skeleton.h"

#include "engine/model/Bone.h"

namespace zek::model {

Skeleton::Skeleton(const Skeleton& other)
{
    setBones(other);
}

Skeleton& Skeleton::operator=(const Skeleton& other)
{
    if (this != &other) {
        setBones(other);
    }
    return *this;
}

void Skeleton::setBones(const Skeleton& other)
{
    // The other skeleton must not be this one, since clearing would empty the source before it is
    // copied; operator= checks for that.
    clear();
    m_bones.reserve(other.m_bones.size());
    for (const auto& bone : other.m_bones) {
        addBone(*bone);
    }
    m_flags = other.m_flags;
}

void Skeleton::addBone(const Bone& bone)
{
    // Searched before the bone is appended, or it would find itself. Once false, the flag stays so
    // until clear.
    if (findBoneById(bone.id)) {
        m_uniqueIds = false;
    }
    m_indices.push_back(static_cast<std::uint32_t>(m_bones.size()));
    m_bones.push_back(std::make_shared<Bone>(bone));
}

void Skeleton::clear()
{
    m_bones.clear();
    m_indices.clear();
    m_flags = 0;
    m_uniqueIds = true;
}

Bone* Skeleton::findBoneById(std::uint32_t id)
{
    for (const auto& bone : m_bones) {
        if (bone->id == id) {
            return bone.get();
        }
    }
    return nullptr;
}

const Bone* Skeleton::findBoneById(std::uint32_t id) const
{
    return const_cast<Skeleton*>(this)->findBoneById(id);
}

void Skeleton::computeMatrices(std::span<glm::mat4> output) const
{
    const std::size_t count = std::min(output.size(), m_bones.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Bone& bone = *m_bones[i];
        const auto parent = bone.parentIndex;
        // Bone 2 with parent 0 multiplies the finished output[0] by its local matrix; with parent
        // 5, or a negative one, it uses its local matrix alone.
        if (parent >= 0 && static_cast<std::size_t>(parent) < i) {
            output[i] = output[static_cast<std::size_t>(parent)] * bone.localMatrix;
        } else {
            output[i] = bone.localMatrix;
        }
    }
}

const Bone* Skeleton::partnerOf(std::size_t index, std::uint32_t id) const
{
    // Skeletons made from one clip pair bone for bone; with unique ids that pairing is exactly
    // the first match.
    if (m_uniqueIds && index < m_bones.size() && m_bones[index]->id == id) {
        return m_bones[index].get();
    }
    return findBoneById(id);
}

void Skeleton::blend(const Skeleton& other, float weight)
{
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        Bone& bone = *m_bones[i];
        // A bone without a partner keeps its current pose.
        if (const Bone* partner = other.partnerOf(i, bone.id)) {
            bone.blend(*partner, weight);
        }
    }
}

} // namespace zek::model
