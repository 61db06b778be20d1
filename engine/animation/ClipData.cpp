/*
 * Checks a block of clip data once, when the view is built, then decodes skeletons and poses from
 * it on demand. The constructor reads the frame count and rate, checks the archive behind them and
 * dry-runs the skeleton entry; m_valid becomes true only when all of that passes, and makeSkeleton
 * and samplePose do nothing without it. Both open a new archive view over the same bytes on every
 * call, so nothing decoded is cached. samplePose matches pose records to bones by position alone,
 * so the skeleton must have its bones in the order the clip stores them.
 */
#include "engine/animation/ClipData.h"

#include "engine/binary/Archive.h"
#include "engine/file/ByteOrder.h"
#include "engine/model/Bone.h"
#include "engine/model/Skeleton.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zek::animation {

namespace {

// A cursor over an entry: every read is checked against the end and reads 0 past it, so callers
// that checked the size up front read in place without a branch per field going wrong.
class PoseCursor {
public:
    explicit PoseCursor(std::span<const std::uint8_t> bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }
    std::uint32_t word()
    {
        // A tail of 1 to 3 bytes is dropped whole: the cursor jumps to the end, so later reads
        // give 0 as well.
        if (m_end - m_at < 4) {
            m_at = m_end;
            return 0;
        }
        const std::uint32_t value = file::loadLittleEndian32(m_at);
        m_at += 4;
        return value;
    }
    float real() { return std::bit_cast<float>(word()); }
    std::uint8_t byte() { return m_at < m_end ? *m_at++ : 0; }

private:
    const std::uint8_t* m_at;
    const std::uint8_t* m_end;
};

// Bytes one bone takes in a pose entry; must match the fields samplePose reads for the same flags.
// With all three flags that is 28 + 12 + 4 + 8 = 52.
std::uint64_t poseBoneSize(std::uint32_t flags)
{
    std::uint64_t size = 16 + 12; // rotation, translation
    if (flags & ClipData::kPoseScale) {
        size += 12;
    }
    if (flags & ClipData::kPoseColour) {
        size += 4;
    }
    if (flags & ClipData::kPoseTextureOffset) {
        size += 8;
    }
    return size;
}

// Reads the skeleton entry into out (when given); false when the records are short or a parent
// does not precede its bone (a root names itself).
bool readSkeleton(std::span<const std::uint8_t> entry, model::Skeleton* out)
{
    if (entry.size() < 4) {
        return false;
    }
    PoseCursor cursor(entry);
    const std::uint32_t count = cursor.word();
    // Dividing keeps a huge count from wrapping a product. An entry of 40 bytes has room for 36 /
    // 12 = 3 records, so a count of 4 fails.
    if ((entry.size() - 4) / ClipData::kBoneRecordSize < count) {
        return false;
    }
    std::uint32_t flags = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        model::Bone bone;
        bone.id = cursor.word();
        bone.parentIndex = static_cast<std::int32_t>(cursor.word());
        bone.kind = static_cast<std::int32_t>(cursor.word());
        // The limit is i itself: bone 0 can only name 0, while bone 2 may name 0, 1 or, as a
        // further root, 2. A failure here can leave earlier bones in out, so the caller has to
        // discard it.
        if (bone.parentIndex < 0 || static_cast<std::uint32_t>(bone.parentIndex) > i) {
            return false;
        }
        // A kind out of range becomes 0 instead of failing the skeleton, and then does not set
        // kHasKinds either.
        if (bone.kind < 0 || bone.kind > 4) {
            bone.kind = 0;
        }
        if (bone.kind != 0) {
            flags |= model::Skeleton::kHasKinds;
        }
        if (out) {
            out->addBone(bone);
        }
    }
    if (out) {
        out->setFlags(flags);
    }
    return true;
}

} // namespace

ClipData::ClipData(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> keepAlive)
    : m_bytes(bytes)
    , m_keepAlive(std::move(keepAlive))
{
    // The upper limit keeps the casts of the archive size to 32 bits exact, here and in the
    // methods below.
    if (bytes.size() < kHeaderSize || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    // Count and rate stay set even when a later check fails, so ask isValid before using them.
    m_frameCount = file::loadLittleEndian32(bytes.data());
    m_frameRate = file::loadLittleEndianFloat(bytes.data() + 4);
    const bool header = m_frameCount > 0
        && m_frameCount <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
        && std::isfinite(m_frameRate) && m_frameRate > 0.0f;
    const binary::Archive clips = binary::Archive(archive().data(), static_cast<std::uint32_t>(archive().size()));
    if (!header || !clips.isValid()) {
        return;
    }
    // A clip without a skeleton entry is still valid; one with a damaged entry is not. The null
    // target checks the records without building bones.
    if (const auto entry = clips.findEntry(kSkeletonTag, 0)) {
        const auto data = clips.entryData(*entry);
        if (!data || !readSkeleton(*data, nullptr)) {
            return;
        }
    }
    m_valid = true;
}

std::span<const std::uint8_t> ClipData::archive() const
{
    // subspan past the end is undefined, so a block shorter than the header gives an empty span.
    return m_bytes.size() < kHeaderSize ? std::span<const std::uint8_t>() : m_bytes.subspan(kHeaderSize);
}

std::shared_ptr<model::Skeleton> ClipData::makeSkeleton() const
{
    if (!m_valid) {
        return {};
    }
    const binary::Archive clips(archive().data(), static_cast<std::uint32_t>(archive().size()));
    const auto entry = clips.findEntry(kSkeletonTag, 0);
    if (!entry) {
        return {};
    }
    const auto data = clips.entryData(*entry);
    auto skeleton = std::make_shared<model::Skeleton>();
    if (!data || !readSkeleton(*data, skeleton.get())) {
        return {};
    }
    return skeleton;
}

void ClipData::samplePose(model::Skeleton& skeleton, std::int64_t frame) const
{
    // Frames count from 0 and pose keys from 1, so frame + 1 must fit 32 bits. Frame -1 would turn
    // into key 0, which findEntry takes as a match for any pose.
    if (!m_valid || frame < 0 || frame >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const binary::Archive clips(archive().data(), static_cast<std::uint32_t>(archive().size()));
    // A pose entry stored with key 0 answers for every frame.
    const auto entry = clips.findEntry(kPoseTag, static_cast<std::uint32_t>(frame + 1));
    if (!entry) {
        return;
    }
    const auto data = clips.entryData(*entry);
    if (!data || data->size() < 4) {
        return;
    }
    PoseCursor cursor(*data);
    const std::uint32_t flags = cursor.word();
    // Ten bones with only kPoseScale need 10 * 40 = 400 bytes after the flags. Bytes beyond what
    // the bones need are ignored.
    if ((data->size() - 4) / poseBoneSize(flags) < skeleton.getBoneCount()) {
        return; // too short for every bone: keep the pose whole rather than half of it
    }
    for (std::size_t i = 0; i < skeleton.getBoneCount(); ++i) {
        model::Bone& bone = skeleton.getBone(i);
        glm::vec4 rotation;
        rotation.x = cursor.real();
        rotation.y = cursor.real();
        rotation.z = cursor.real();
        rotation.w = cursor.real();
        glm::vec3 translation;
        translation.x = cursor.real();
        translation.y = cursor.real();
        translation.z = cursor.real();
        // Fields the flags leave out get defaults (scale 1, white, offset 0); otherwise a bone
        // would keep values from the frame sampled before.
        glm::vec3 scale(1.0f);
        if (flags & kPoseScale) {
            scale.x = cursor.real();
            scale.y = cursor.real();
            scale.z = cursor.real();
        }
        bone.setTransform(scale, rotation, translation);
        bone.colour = glm::vec4(1.0f);
        if (flags & kPoseColour) {
            for (int c = 0; c < 4; ++c) {
                bone.colour[c] = static_cast<float>(cursor.byte()) / 255.0f;
            }
        }
        bone.textureOffset = glm::vec2(0.0f);
        if (flags & kPoseTextureOffset) {
            bone.textureOffset.x = cursor.real();
            bone.textureOffset.y = cursor.real();
        }
    }
}

} // namespace zek::animation
