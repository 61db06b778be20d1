/*
 * Checks how bones build and blend their local transforms and how a skeleton chains them from
 * parent to child, pairs them by id and copies them. Skeletons are put together by hand from
 * bone(), whose bones have no rotation and unit scale, so expected positions are plain sums of
 * translations. The tests share no state. Results that pass through rotations are compared within
 * 1e-5, while copied values and small whole numbers are compared exactly.
 */
#include "engine/model/Bone.h"
#include "engine/model/Skeleton.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zek::model::Bone;
using zek::model::Skeleton;
using zek::model::slerp;

void expectNear(const glm::mat4& a, const glm::mat4& b)
{
    for (int c = 0; c < 4; ++c) {
        // EXPECT lets the loops run on after a mismatch, so one run lists all the wrong elements
        // with their places.
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << "column " << c << " row " << r;
        }
    }
}

void expectNear(const glm::vec4& a, const glm::vec4& b)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
    }
}

Bone bone(std::uint32_t id, std::int32_t parent, glm::vec3 translation = {})
{
    Bone b;
    b.id = id;
    b.parentIndex = parent;
    // Goes through setTransform because that also fills localMatrix, from which the skeleton
    // works. The rotation is stored as x, y, z, w, so (0, 0, 0, 1) is no rotation.
    b.setTransform(glm::vec3(1.0f), glm::vec4(0, 0, 0, 1), translation);
    return b;
}

TEST(BoneTest, LocalMatrixIsTranslationRotationScale)
{
    // A slanted axis together with unequal scales makes the order of the three factors matter;
    // with simpler values a wrong order could give the same matrix.
    const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    Bone b;
    b.setTransform({2, 3, 4}, {q.x, q.y, q.z, q.w}, {5, 6, 7});
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(5, 6, 7)) * glm::mat4_cast(q)
        * glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    expectNear(b.localMatrix, expected);
}

TEST(BoneTest, BlendByWeight)
{
    Bone own;
    own.setTransform({1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0});
    own.colour = {1, 1, 1, 1};
    own.textureOffset = {0.5f, 0.5f};
    Bone target;
    const glm::quat q = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
    target.setTransform({3, 3, 3}, {q.x, q.y, q.z, q.w}, {10, 0, -4});
    target.colour = {0, 0.5f, 1, 0};
    target.textureOffset = {0.25f, 0.75f};

    Bone none = own;
    none.blend(target, 0.0f);
    // Applied to the same bone as the zero weight: neither call may move it, and a negative weight
    // must not push it away from the target.
    none.blend(target, -1.0f);
    expectNear(none.localMatrix, own.localMatrix);
    EXPECT_EQ(none.textureOffset, own.textureOffset);

    Bone half = own;
    half.blend(target, 0.5f);
    // Half-way values: translation (0 + 10) / 2 = 5 and (0 - 4) / 2 = -2, scale (1 + 3) / 2 = 2,
    // green (1 + 0.5) / 2 = 0.75. An interpolated texture offset would have been (0.375, 0.625).
    EXPECT_EQ(half.translation, glm::vec3(5, 0, -2));
    EXPECT_EQ(half.scale, glm::vec3(2, 2, 2));
    expectNear(half.colour, glm::vec4(0.5f, 0.75f, 1.0f, 0.5f));
    EXPECT_EQ(half.textureOffset, target.textureOffset); // copied, not interpolated
    const glm::quat halfway = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
    expectNear(half.rotation, glm::vec4(halfway.x, halfway.y, halfway.z, halfway.w));

    Bone full = own;
    // Weights above 1 count as 1. Unclamped, a weight of 2 would carry the translation on to x =
    // 20.
    full.blend(target, 2.0f);
    expectNear(full.localMatrix, target.localMatrix);
    EXPECT_EQ(full.colour, target.colour);
}

TEST(BoneTest, SlerpEdges)
{
    const glm::vec4 identity(0, 0, 0, 1);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        // The same rotation with opposite signs: the shorter arc is no arc.
        expectNear(slerp(identity, {0, 0, 0, -1}, t), identity);
    }
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat eighth = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    const glm::vec4 q(quarter.x, quarter.y, quarter.z, quarter.w);
    expectNear(slerp(identity, q, 0.5f), glm::vec4(eighth.x, eighth.y, eighth.z, eighth.w));
    // Negated target: the same half-way rotation.
    expectNear(slerp(identity, -q, 0.5f), glm::vec4(eighth.x, eighth.y, eighth.z, eighth.w));
    expectNear(slerp(identity, q, 0.0f), identity);
    // At both ends the inputs themselves come back, so a blend has no jump where it starts or
    // finishes.
    expectNear(slerp(identity, q, 1.0f), q);
}

TEST(SkeletonTest, ComputeMatricesWalksDownTheParents)
{
    Skeleton skeleton;
    // The second argument is the parent's index, not its id. Index 0 on the first bone names the
    // bone itself, which does not precede it, so it is a root.
    skeleton.addBone(bone(1, 0, {1, 0, 0}));
    skeleton.addBone(bone(2, 0, {0, 2, 0}));
    // Parent index 1 is the bone with id 2, giving a chain of three: (1, 0, 0) + (0, 2, 0) + (0,
    // 0, 3) = (1, 2, 3).
    skeleton.addBone(bone(3, 1, {0, 0, 3}));
    skeleton.addBone(bone(4, 9, {5, 0, 0}));  // a parent that does not precede: taken as a root
    skeleton.addBone(bone(5, -1, {0, 5, 0})); // likewise
    std::vector<glm::mat4> out(skeleton.getBoneCount());
    skeleton.computeMatrices(out);
    EXPECT_EQ(out[0][3], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(out[1][3], glm::vec4(1, 2, 0, 1));
    EXPECT_EQ(out[2][3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(out[3][3], glm::vec4(5, 0, 0, 1));
    EXPECT_EQ(out[4][3], glm::vec4(0, 5, 0, 1));
    // A short output array gets only what fits.
    std::vector<glm::mat4> shortOut(2);
    skeleton.computeMatrices(shortOut);
    EXPECT_EQ(shortOut[1][3], glm::vec4(1, 2, 0, 1));
}

TEST(SkeletonTest, BlendPairsBonesById)
{
    Skeleton own;
    own.addBone(bone(1, 0));
    own.addBone(bone(2, 0));
    own.addBone(bone(3, 0)); // no partner: keeps its pose
    Skeleton other;
    // Listed in the opposite order to the first skeleton: pairing by position would give the first
    // bone (0, 20, 0) instead of (10, 0, 0).
    other.addBone(bone(2, 0, {0, 20, 0}));
    other.addBone(bone(1, 0, {10, 0, 0}));
    other.addBone(bone(2, 0, {0, 99, 0})); // a later duplicate is never the partner
    own.blend(other, 1.0f);
    EXPECT_EQ(own.getBone(0).translation, glm::vec3(10, 0, 0));
    EXPECT_EQ(own.getBone(1).translation, glm::vec3(0, 20, 0));
    EXPECT_EQ(own.getBone(2).translation, glm::vec3(0, 0, 0));
    EXPECT_EQ(own.findBoneById(2), &own.getBone(1));
    EXPECT_EQ(own.findBoneById(7), nullptr);
}

TEST(SkeletonTest, SetBonesCopiesWholeRecords)
{
    Skeleton source;
    source.addBone(bone(1, 0, {1, 2, 3}));
    source.getBone(0).colour = {0.5f, 0.5f, 0.5f, 1};
    source.setFlags(Skeleton::kHasKinds);
    Skeleton copy;
    // The bone already there must go: setBones replaces the contents and does not append to them.
    copy.addBone(bone(9, 0));
    copy.setBones(source);
    ASSERT_EQ(copy.getBoneCount(), 1u);
    EXPECT_EQ(copy.getBone(0).localMatrix, source.getBone(0).localMatrix);
    EXPECT_EQ(copy.getBone(0).colour, source.getBone(0).colour);
    EXPECT_EQ(copy.flags(), Skeleton::kHasKinds);
    EXPECT_EQ(copy.indices(), (std::vector<std::uint32_t>{0}));
    // Written after the copy to show that the two skeletons hold separate bones.
    copy.getBone(0).translation = {7, 7, 7};
    EXPECT_EQ(source.getBone(0).translation, glm::vec3(1, 2, 3));
    copy.clear();
    EXPECT_EQ(copy.getBoneCount(), 0u);
    EXPECT_EQ(copy.flags(), 0u);
}

} // namespace
