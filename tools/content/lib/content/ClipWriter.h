// Writes clip data exactly as zek::animation::ClipData reads it: the frame count, the frame rate
// and a chunk archive with the skeleton entry (bone id, parent index, kind per bone) and pose
// entries keyed by frame + 1 (key 0: a pose for every frame).

#pragma once

#include "content/ArchiveWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace content {

class ClipWriter {
public:
    struct BonePose {
        std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
        std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
        std::array<float, 3> scale{1.0f, 1.0f, 1.0f};            // written with kScale
        std::array<std::uint8_t, 4> colour{255, 255, 255, 255};  // written with kColour
        std::array<float, 2> textureOffset{0.0f, 0.0f};          // written with kTextureOffset
    };

    // Pose flags: which optional parts each bone record carries.
    static constexpr std::uint32_t kScale = 1u << 0;
    static constexpr std::uint32_t kColour = 1u << 1;
    static constexpr std::uint32_t kTextureOffset = 1u << 2;

    ClipWriter(std::uint32_t frameCount, float frameRate);

    // Appends a bone to the skeleton entry, which is written once any bone is given.
    ClipWriter& bone(std::uint32_t id, std::int32_t parentIndex, std::int32_t kind = 0);
    // The pose of one frame, one record per bone in skeleton order.
    ClipWriter& pose(std::uint32_t frame, std::uint32_t flags, std::span<const BonePose> bones);
    // A pose entry answering for every frame (key 0).
    ClipWriter& poseForAllFrames(std::uint32_t flags, std::span<const BonePose> bones);
    // Any further entry, as stored (for data the tools do not build themselves).
    ClipWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);

    // The clip data; empty when the archive would not fit 32-bit offsets.
    std::optional<std::vector<std::uint8_t>> build() const;

    // The bytes of one pose entry.
    static std::vector<std::uint8_t> poseBytes(std::uint32_t flags, std::span<const BonePose> bones);

private:
    struct Pose {
        std::uint32_t key;
        std::vector<std::uint8_t> bytes;
    };
    std::uint32_t m_frameCount;
    float m_frameRate;
    std::vector<std::uint8_t> m_skeleton; // bone records after the count
    std::uint32_t m_boneCount = 0;
    std::vector<Pose> m_poses;
    struct Extra {
        std::uint32_t tag;
        std::uint32_t key;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Extra> m_entries;
};

} // namespace content
