// Clip data: a frame count, a frame rate and a chunk archive holding the skeleton and one pose
// entry per frame. Read in place; the whole block is checked when the view is made (header,
// archive, skeleton entry), and each pose entry is checked against the skeleton when sampled.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace zek::model {
class Skeleton;
}

namespace zek::animation {

class ClipData {
public:
    static constexpr std::uint32_t kSkeletonTag = 0x68dc8c52;
    static constexpr std::uint32_t kPoseTag = 0x28653cbb;
    // Entry of a model or clip archive that holds clip data.
    static constexpr std::uint32_t kClipEntryTag = 0x6857593f;

    // Pose flags.
    static constexpr std::uint32_t kPoseScale = 1u << 0;
    static constexpr std::uint32_t kPoseColour = 1u << 1;
    static constexpr std::uint32_t kPoseTextureOffset = 1u << 2;

    static constexpr std::uint32_t kHeaderSize = 8;
    static constexpr std::uint32_t kBoneRecordSize = 12;

    ClipData() = default;
    // A view over the bytes; keepAlive, when given, holds whatever owns them.
    explicit ClipData(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> keepAlive = {});

    // False for a block shorter than its header, a frame count of 0, a rate that is not a
    // positive finite number, an archive that does not fit the block, or a skeleton entry
    // whose bone records are short or name a parent that does not precede the bone.
    bool isValid() const { return m_valid; }
    std::uint32_t frameCount() const { return m_frameCount; }
    float frameRate() const { return m_frameRate; }

    // A new skeleton from the skeleton entry; none when the clip has none or is not valid.
    std::shared_ptr<model::Skeleton> makeSkeleton() const;
    // Reads the pose of the frame into the skeleton's bones in order. The skeleton keeps its pose
    // when there is no such entry or the entry is too short for the skeleton's bones.
    void samplePose(model::Skeleton& skeleton, std::int64_t frame) const;

    // The archive of the clip (after the header).
    std::span<const std::uint8_t> archive() const;

private:
    std::span<const std::uint8_t> m_bytes;
    std::shared_ptr<const void> m_keepAlive;
    std::uint32_t m_frameCount = 0;
    float m_frameRate = 0.0f;
    bool m_valid = false;
};

} // namespace zek::animation
