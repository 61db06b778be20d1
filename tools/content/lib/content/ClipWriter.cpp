/*
 * Packs an animation clip into bytes as it is described, then wraps the parts in an archive behind
 * the frame count and frame rate. Bones gather in a single skeleton entry, while each pose becomes
 * an entry of its own. The build method writes the skeleton first, then the poses, then the
 * further entries, each group in the order it was given.
 */
#include "content/ClipWriter.h"

#include "engine/animation/ClipData.h"
#include "engine/file/ByteOrder.h"

#include <bit>

namespace content {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t word)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    zek::file::storeLittleEndian32(out.data() + at, word);
}

void putFloat(std::vector<std::uint8_t>& out, float value) { put32(out, std::bit_cast<std::uint32_t>(value)); }

} // namespace

ClipWriter::ClipWriter(std::uint32_t frameCount, float frameRate)
    : m_frameCount(frameCount)
    , m_frameRate(frameRate)
{
}

ClipWriter& ClipWriter::bone(std::uint32_t id, std::int32_t parentIndex, std::int32_t kind)
{
    put32(m_skeleton, id);
    put32(m_skeleton, static_cast<std::uint32_t>(parentIndex));
    put32(m_skeleton, static_cast<std::uint32_t>(kind));
    ++m_boneCount;
    return *this;
}

// One flags word rules the whole entry, so its bone records all have the same length: 28 bytes for
// rotation and translation, plus 12 for scale, 4 for colour and 8 for texture offset when flagged.
// Two bones with scale and colour take 4 + 2 * 44 = 92 bytes. The order of the parts is fixed.
std::vector<std::uint8_t> ClipWriter::poseBytes(std::uint32_t flags, std::span<const BonePose> bones)
{
    std::vector<std::uint8_t> out;
    put32(out, flags);
    for (const BonePose& b : bones) {
        for (float v : b.rotation) {
            putFloat(out, v);
        }
        for (float v : b.translation) {
            putFloat(out, v);
        }
        if (flags & kScale) {
            for (float v : b.scale) {
                putFloat(out, v);
            }
        }
        if (flags & kColour) {
            out.insert(out.end(), b.colour.begin(), b.colour.end());
        }
        if (flags & kTextureOffset) {
            for (float v : b.textureOffset) {
                putFloat(out, v);
            }
        }
    }
    return out;
}

ClipWriter& ClipWriter::pose(std::uint32_t frame, std::uint32_t flags, std::span<const BonePose> bones)
{
    // The shift by one keeps key 0 free for the pose that serves all frames; frame 0 is stored
    // under key 1. The number of bones is not compared with the skeleton, so the caller must match
    // them.
    m_poses.push_back({frame + 1, poseBytes(flags, bones)});
    return *this;
}

ClipWriter& ClipWriter::poseForAllFrames(std::uint32_t flags, std::span<const BonePose> bones)
{
    m_poses.push_back({0, poseBytes(flags, bones)});
    return *this;
}

ClipWriter& ClipWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_entries.push_back({tag, key, std::vector<std::uint8_t>(data.begin(), data.end())});
    return *this;
}

std::optional<std::vector<std::uint8_t>> ClipWriter::build() const
{
    ArchiveWriter archive;
    if (m_boneCount != 0) {
        std::vector<std::uint8_t> skeleton;
        // The count stands before the records but is final only now, which is why the records are
        // kept apart until here.
        put32(skeleton, m_boneCount);
        skeleton.insert(skeleton.end(), m_skeleton.begin(), m_skeleton.end());
        archive.entry(zek::animation::ClipData::kSkeletonTag, 0, skeleton);
    }
    for (const Pose& p : m_poses) {
        archive.entry(zek::animation::ClipData::kPoseTag, p.key, p.bytes);
    }
    for (const Extra& e : m_entries) {
        archive.entry(e.tag, e.key, e.bytes);
    }
    auto bytes = archive.build();
    if (!bytes) {
        return std::nullopt;
    }
    // These two words come before the archive, so the archive's offsets count from byte 8 of the
    // result.
    std::vector<std::uint8_t> out;
    put32(out, m_frameCount);
    putFloat(out, m_frameRate);
    out.insert(out.end(), bytes->begin(), bytes->end());
    return out;
}

} // namespace content
