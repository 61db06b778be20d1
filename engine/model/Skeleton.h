// A skeleton: bones in parent-first order. Model objects pose theirs by blending the skeletons of
// their animations into it; bone matrices are computed from the local matrices down the parents.
#pragma once

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zek::model {

class Bone;

class Skeleton {
public:
    // Set when some bone has a kind from 1 to 4.
    static constexpr std::uint32_t kHasKinds = 1u << 0;

    Skeleton() = default;
    // Copies hold their own bone records.
    Skeleton(const Skeleton& other);
    Skeleton& operator=(const Skeleton& other);

    // Replaces the bones with copies of the other skeleton's bones and takes its flags.
    void setBones(const Skeleton& other);
    void addBone(const Bone& bone);
    void clear();

    std::size_t getBoneCount() const { return m_bones.size(); }
    Bone& getBone(std::size_t index) { return *m_bones[index]; }
    const Bone& getBone(std::size_t index) const { return *m_bones[index]; }
    // The first bone with that id, or null.
    Bone* findBoneById(std::uint32_t id);
    const Bone* findBoneById(std::uint32_t id) const;

    std::uint32_t flags() const { return m_flags; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }

    // World matrices, one per bone (output must hold getBoneCount() entries). A bone whose
    // parent does not precede it is taken as a root rather than read from an unwritten entry.
    void computeMatrices(std::span<glm::mat4> output) const;
    // Blends each bone toward the first bone of the other skeleton with the same id.
    void blend(const Skeleton& other, float weight);

private:
    const Bone* partnerOf(std::size_t index, std::uint32_t id) const;

    std::vector<std::shared_ptr<Bone>> m_bones; // parent-first
    std::uint32_t m_flags = 0;                  // kHasKinds
    std::vector<std::uint32_t> m_indices;       // each bone's position, appended with it
    bool m_uniqueIds = true;                    // lets blend pair bones by index
};

} // namespace zek::model
