/*
 * Builds animation clips in memory with ClipWriter, spoils or varies them, and checks what the
 * clip view and its players make of the result. A clip is an 8-byte header followed by an archive
 * of skeleton and pose entries; makeBytes wraps the bytes and view() reads them. The view first
 * decides whether the clip is valid, then makeSkeleton supplies the bones that samplePose writes
 * into. The same view is handed to AnimationManager or Animation, so a clip refused by the view
 * must also be refused there.
 */
#include "AnimationFixture.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/file/ByteOrder.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using content::ClipWriter;
using qvtest::ClipBytes;
using qvtest::makeBytes;
using zek::animation::AnimationManager;
using zek::animation::AnimationRequest;
using zek::animation::ClipData;

// The count is written as given and not derived from the records, so a test can make the two
// disagree. A bone record takes three 32-bit words, which makes a matching entry 4 + 12 bytes long
// for one bone.
std::vector<std::uint8_t> skeletonEntry(std::uint32_t count, std::vector<std::int32_t> records)
{
    std::vector<std::uint8_t> out(4 + 4 * records.size());
    zek::file::storeLittleEndian32(out.data(), count);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Word i follows the count, so word 2 lands at byte 12. The cast keeps the bit pattern of
        // a negative value, as -1 would be stored as four 0xFF bytes.
        zek::file::storeLittleEndian32(out.data() + 4 + 4 * i, static_cast<std::uint32_t>(records[i]));
    }
    return out;
}

// With one root bone and no poses, the header values are the only thing that differs between clips
// made here. 10 frames at rate 30 gives the valid clip the damaged ones are derived from.
ClipBytes withRate(std::uint32_t frames, float rate)
{
    ClipWriter writer(frames, rate);
    writer.bone(1, 0);
    return makeBytes(*writer.build());
}

TEST(ClipDataTest, BadClipDataIsRefused)
{
    // The bytes come from a function so that they are built inside the loop, under the trace that
    // names the case.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
    };
    const Case cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }},
        {"short header", [] { return std::vector<std::uint8_t>(7, 0); }},
        {"frame count 0", [] { return *withRate(0, 30).bytes; }},
        {"frame count beyond the frame range", [] { return *withRate(0x80000000u, 30).bytes; }},
        {"rate 0", [] { return *withRate(10, 0).bytes; }},
        {"negative rate", [] { return *withRate(10, -30).bytes; }},
        {"NaN rate", [] { return *withRate(10, std::numeric_limits<float>::quiet_NaN()).bytes; }},
        {"infinite rate", [] { return *withRate(10, std::numeric_limits<float>::infinity()).bytes; }},
        {"no archive after the header",
         [] {
             auto bytes = *withRate(10, 30).bytes;
             // Eight bytes are exactly the header, so frame count and rate are still good and the
             // refusal must come from the absent archive.
             bytes.resize(8);
             return bytes;
         }},
        {"truncated archive",
         [] {
             auto bytes = *withRate(10, 30).bytes;
             // A single lost byte is enough: the archive's last data window then reaches past the
             // end.
             bytes.resize(bytes.size() - 1);
             return bytes;
         }},
        {"bone count beyond the records",
         [] {
             ClipWriter writer(10, 30);
             // Six words are two records of three, one short of the three bones promised.
             writer.entry(ClipData::kSkeletonTag, 0, skeletonEntry(3, {1, 0, 0, 2, 0, 0}));
             return *writer.build();
         }},
        {"huge bone count",
         [] {
             ClipWriter writer(10, 30);
             // This count times the 12-byte record size does not fit in 32 bits, so a bounds check
             // done on a wrapped product could be misled.
             writer.entry(ClipData::kSkeletonTag, 0, skeletonEntry(0xFFFFFFFFu, {1, 0, 0}));
             return *writer.build();
         }},
        {"skeleton entry without a count",
         [] {
             ClipWriter writer(10, 30);
             // Two bytes cannot hold the 4-byte count itself.
             writer.entry(ClipData::kSkeletonTag, 0, std::vector<std::uint8_t>{1, 0});
             return *writer.build();
         }},
        {"parent after its child",
         [] {
             ClipWriter writer(10, 30);
             // The second argument is the parent's index, not its id. Bone 0 names index 1, which
             // comes later; a root names index 0, itself, and that is accepted.
             writer.bone(1, 1).bone(2, 0);
             return *writer.build();
         }},
        {"negative parent",
         [] {
             ClipWriter writer(10, 30);
             // -1 is not a way to say "no parent"; a root uses index 0.
             writer.bone(1, 0).bone(2, -1);
             return *writer.build();
         }},
        {"skeleton window outside the archive",
         [] {
             ClipWriter writer(10, 30);
             writer.bone(1, 0);
             auto bytes = *writer.build();
             // Entry 0's size field sits at archive byte 24, clip byte 32.
             zek::file::storeLittleEndian32(bytes.data() + 8 + 24, 0x7FFFFFFF);
             return bytes;
         }},
    };
    // Played first in each round, so that a refusal can be observed next to an animation that is
    // already running.
    const auto good = withRate(10, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = makeBytes(c.make());
        EXPECT_FALSE(clip.view().isValid());
        EXPECT_EQ(clip.view().makeSkeleton(), nullptr);
        qvtest::RecordingOwner owner;
        AnimationManager manager(&owner);
        auto playing = manager.play(good.view(), AnimationRequest{});
        EXPECT_EQ(manager.play(clip.view(), AnimationRequest{}), nullptr);
        // A refused clip changes nothing: the playing animation keeps its channels.
        EXPECT_EQ(manager.animationCount(), 1u);
        EXPECT_FALSE(playing->isStopped());
        // An animation made directly from it has no clip and never advances.
        zek::animation::Animation direct(clip.view(), AnimationRequest{});
        // One second would move a valid clip of rate 30 by 30 frames, so a position of 0 shows
        // that time is ignored.
        direct.advance(zek::util::Duration{1, 1});
        EXPECT_EQ(direct.position(), 0.0);
        EXPECT_EQ(direct.skeleton(), nullptr);
    }
}

// A bone's kind is kept if it is known and read as 0 otherwise. The skeleton's flag follows the
// kind after that reading, so an unknown kind such as 7 does not raise it.
TEST(ClipDataTest, SkeletonKindsAndFlag)
{
    struct Case {
        std::int32_t kind;
        std::int32_t readAs;
        bool flag;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, true}, {4, 4, true}, {7, 0, false}, {-2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ClipWriter writer(1, 30);
        // The first bone has kind 0, which leaves the second bone alone to decide the flag.
        writer.bone(5, 0, 0).bone(6, 0, c.kind);
        const auto clip = makeBytes(*writer.build());
        ASSERT_TRUE(clip.view().isValid());
        auto skeleton = clip.view().makeSkeleton();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_EQ(skeleton->getBoneCount(), 2u);
        EXPECT_EQ(skeleton->getBone(1).id, 6u);
        EXPECT_EQ(skeleton->getBone(1).kind, c.readAs);
        EXPECT_EQ(skeleton->flags() & zek::model::Skeleton::kHasKinds, c.flag ? 1u : 0u);
    }
}

// A skeleton is optional: the clip is valid and its time runs, but there are no bones and so
// nothing is blended.
TEST(ClipDataTest, ClipWithoutSkeletonPlaysWithoutPosing)
{
    ClipWriter writer(10, 30);
    const auto clip = makeBytes(*writer.build());
    ASSERT_TRUE(clip.view().isValid());
    EXPECT_EQ(clip.view().makeSkeleton(), nullptr);
    qvtest::RecordingOwner owner;
    AnimationManager manager(&owner);
    auto animation = manager.play(clip.view(), AnimationRequest{});
    ASSERT_NE(animation, nullptr);
    // 3/30 of a second at 30 frames per second is frame 3.
    manager.update(zek::util::Duration{3, 30});
    EXPECT_DOUBLE_EQ(animation->position(), 3.0);
    EXPECT_TRUE(owner.blends.empty());
}

TEST(ClipDataTest, PoseFlagsSelectTheOptionalParts)
{
    ClipWriter::BonePose full;
    full.rotation = {0, 0, 1, 0};
    full.translation = {1, 2, 3};
    full.scale = {2, 2, 2};
    // Colours are stored as bytes and read as fractions of 255: 51 becomes 0.2 and 102 becomes
    // 0.4.
    full.colour = {255, 0, 51, 102};
    full.textureOffset = {0.25f, -0.5f};
    ClipWriter writer(3, 30);
    writer.bone(1, 0);
    writer.pose(0, ClipWriter::kScale | ClipWriter::kColour | ClipWriter::kTextureOffset, std::span(&full, 1));
    // The same bone is written without flags, so its scale, colour and offset are left out and the
    // reader has to supply defaults.
    writer.pose(1, 0, std::span(&full, 1));
    const auto clip = makeBytes(*writer.build());
    auto skeleton = clip.view().makeSkeleton();
    ASSERT_NE(skeleton, nullptr);

    clip.view().samplePose(*skeleton, 0);
    // A reference into the skeleton, so the later checks see what each further samplePose call
    // wrote in place.
    const auto& b = skeleton->getBone(0);
    EXPECT_EQ(b.rotation, glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(b.translation, glm::vec3(1, 2, 3));
    EXPECT_EQ(b.scale, glm::vec3(2, 2, 2));
    EXPECT_EQ(b.colour, glm::vec4(1.0f, 0.0f, 0.2f, 0.4f));
    EXPECT_EQ(b.textureOffset, glm::vec2(0.25f, -0.5f));
    // Sampling also rebuilds the local matrix; glm stores columns, so column 3 holds the
    // translation.
    EXPECT_EQ(b.localMatrix[3], glm::vec4(1, 2, 3, 1));

    // Without flags bits 1 and 2 the colour is white again and the offset 0; scale is 1.
    clip.view().samplePose(*skeleton, 1);
    EXPECT_EQ(b.scale, glm::vec3(1, 1, 1));
    EXPECT_EQ(b.colour, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(b.textureOffset, glm::vec2(0, 0));

    // No pose for frame 2: the skeleton keeps its pose.
    skeleton->getBone(0).translation = {9, 9, 9};
    // Frame 2 is inside the clip but has no pose, and -1 lies before its start. The 9s occur in no
    // pose, so a write from either call would show.
    clip.view().samplePose(*skeleton, 2);
    clip.view().samplePose(*skeleton, -1);
    EXPECT_EQ(b.translation, glm::vec3(9, 9, 9));
}

// Poses are keyed by frame + 1, which leaves key 0 free to mean a pose for all frames.
TEST(ClipDataTest, PoseWithKeyZeroAnswersEveryFrame)
{
    ClipWriter::BonePose pose;
    pose.translation = {4, 0, 0};
    ClipWriter writer(100, 30);
    writer.bone(1, 0).poseForAllFrames(0, std::span(&pose, 1));
    const auto clip = makeBytes(*writer.build());
    auto skeleton = clip.view().makeSkeleton();
    for (std::int64_t frame : {0, 1, 57, 99}) {
        // Cleared before each sample, so the 4 cannot be left over from the frame before.
        skeleton->getBone(0).translation = {};
        clip.view().samplePose(*skeleton, frame);
        EXPECT_EQ(skeleton->getBone(0).translation.x, 4.0f) << frame;
    }
}

TEST(ClipDataTest, ShortPoseEntryKeepsThePoseWhole)
{
    std::vector<ClipWriter::BonePose> two(2);
    two[0].translation = {1, 0, 0};
    two[1].translation = {2, 0, 0};
    auto bytes = ClipWriter::poseBytes(ClipWriter::kColour, two);
    bytes.pop_back(); // the second bone's colour alpha is missing
    ClipWriter writer(1, 30);
    // Key 1 is the pose of frame 0.
    writer.bone(1, 0).bone(2, 0).entry(ClipData::kPoseTag, 1, bytes);
    const auto clip = makeBytes(*writer.build());
    auto skeleton = clip.view().makeSkeleton();
    ASSERT_NE(skeleton, nullptr);
    clip.view().samplePose(*skeleton, 0);
    // The first bone's data is complete, yet it is not applied either: a pose is taken whole or
    // not at all, so a skeleton is not left half updated.
    EXPECT_EQ(skeleton->getBone(0).translation, glm::vec3(0, 0, 0));
    EXPECT_EQ(skeleton->getBone(1).translation, glm::vec3(0, 0, 0));
}

} // namespace
