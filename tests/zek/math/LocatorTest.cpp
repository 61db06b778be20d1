/*
 * Checks transforms made of a position and a rotation, and the variant that adds a scale per axis
 * and a uniform scale. Values go in through constructors, setters, a whole matrix or a binary
 * record, and the tests then compare the parts and the combined matrix, which must agree after
 * each change. Loads are also run on records cut short, where fields that arrived whole are taken
 * and the others keep their values. The last test blends two scaled transforms, including opposite
 * and nearly equal quaternions.
 */
#include "engine/math/Locator.h"
#include "engine/math/ScaleLocator.h"

#include "content/ChunkListWriter.h"
#include "engine/binary/BinaryReader.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace zek::math {
namespace {

// An absolute bound, meant for the small values used here. Results that must be exact are compared
// with EXPECT_EQ instead.
constexpr float kTolerance = 1e-5f;

// glm matrices are indexed by column first, so the translation is in a[3]. A failure names the
// element that differs.
void expectNear(const glm::mat4& a, const glm::mat4& b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], kTolerance) << "column " << c << " row " << r;
}

// Expects unit quaternions. The dot product is the cosine of half the angle between them, so this
// tolerance still passes rotations about half a degree apart; comparing matrices is the finer
// check.
void expectSameRotation(const glm::quat& a, const glm::quat& b)
{
    // q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, kTolerance);
}

// The axis may have any length except zero, which cannot be normalised.
glm::quat axisAngle(float degrees, const glm::vec3& axis)
{
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

TEST(LocatorTest, DefaultIsTheIdentityAndMatricesAreTranslationTimesRotation)
{
    EXPECT_EQ(Locator().getMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(ScaleLocator().getMatrix(), glm::mat4(1.0f));

    const glm::quat quarterTurn = axisAngle(90, { 0, 0, 1 });
    Locator locator({ 1, 2, 3 }, quarterTurn);
    // The x axis turns onto y, then the point moves by the translation.
    const glm::vec4 moved = locator.getMatrix() * glm::vec4(1, 0, 0, 1);
    // (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3). Moving before turning
    // would give (-2, 2, 3).
    EXPECT_NEAR(moved.x, 1.0f, kTolerance);
    EXPECT_NEAR(moved.y, 3.0f, kTolerance);
    EXPECT_NEAR(moved.z, 3.0f, kTolerance);

    locator.setPosition({ -1, 0, 0 });
    EXPECT_EQ(glm::vec3(locator.getMatrix()[3]), glm::vec3(-1, 0, 0));
    // The glm constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    locator.setRotationAndPosition(glm::quat(1, 0, 0, 0), { 0, 0, 5 });
    expectNear(locator.getMatrix(), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)));
}

TEST(LocatorTest, SetMatrixRecoversRotationsWhicheverComponentIsLargest)
{
    // Half turns about each axis make x, y or z the largest component; small turns make w.
    const glm::quat rotations[] = {
        axisAngle(30, { 1, 2, 3 }),
        axisAngle(180, { 1, 0, 0 }),
        axisAngle(180, { 0, 1, 0 }),
        axisAngle(180, { 0, 0, 1 }),
        axisAngle(170, { 1, 1, 0 }),
        axisAngle(179, { 0.2f, -1, 0.3f }),
    };
    // At a half turn w is about zero, so a recovery that divided by w would fail. The 170 degree
    // case ties x with y, and in the last one the largest component is negative.
    for (const glm::quat& q : rotations) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        Locator source({ 4, 5, 6 }, q);
        Locator copy;
        copy.setMatrix(source.getMatrix());
        // The matrix does not record the quaternion's sign, so either sign is accepted.
        expectSameRotation(copy.getRotation(), q);
        EXPECT_EQ(copy.getPosition(), glm::vec3(4, 5, 6));
        expectNear(copy.getMatrix(), source.getMatrix());
    }
}

TEST(LocatorTest, LoadReadsWholeFieldsOnly)
{
    content::ChunkListWriter record;
    record.f32(1).f32(2).f32(3).f32(0).f32(0).f32(1).f32(0); // position, then x, y, z, w: a half turn about z
    binary::BinaryReader whole(record.bytes().data(), Locator::kRecordBytes);
    Locator locator;
    EXPECT_TRUE(locator.load(whole));
    // The record stores w last while the constructor takes it first: the 1 written as the third
    // rotation value is z in both.
    EXPECT_EQ(locator.getRotation(), glm::quat(0, 0, 0, 1));
    expectNear(locator.getMatrix(),
        glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::mat4_cast(glm::quat(0, 0, 0, 1)));

    // Only the position arrives: it is set, the rotation keeps its value, the matrix follows.
    const glm::quat previous = axisAngle(45, { 1, 0, 0 });
    Locator partial({ 9, 9, 9 }, previous);
    binary::BinaryReader twelve(record.bytes().data(), 12);
    // False does not mean unchanged here: the position has already been replaced. A caller that
    // needs all or nothing has to load into a temporary.
    EXPECT_FALSE(partial.load(twelve));
    EXPECT_EQ(partial.getPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(partial.getRotation(), previous);
    expectNear(partial.getMatrix(), Locator({ 1, 2, 3 }, previous).getMatrix());

    // A field cut short keeps its previous value.
    binary::BinaryReader short8(record.bytes().data(), 8);
    // Eight bytes hold x and y only. The position is one field, so neither of them is taken.
    Locator untouched({ 7, 7, 7 }, previous);
    EXPECT_FALSE(untouched.load(short8));
    EXPECT_EQ(untouched.getPosition(), glm::vec3(7, 7, 7));
}

TEST(ScaleLocatorTest, SetMatrixSplitsTranslationRotationAndScale)
{
    const glm::quat rotation = axisAngle(60, { 0, 1, 1 });
    const glm::mat4 built = glm::translate(glm::mat4(1.0f), glm::vec3(1, -2, 3)) * glm::mat4_cast(rotation)
        * glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    ScaleLocator locator(built);
    EXPECT_NEAR(locator.getScale().x, 2.0f, kTolerance);
    EXPECT_NEAR(locator.getScale().y, 3.0f, kTolerance);
    EXPECT_NEAR(locator.getScale().z, 4.0f, kTolerance);
    // A matrix cannot show how a scale was divided between the axes and the uniform factor, so all
    // of it goes to the axes and the factor is 1.
    EXPECT_EQ(locator.getUniformScale(), 1.0f);
    expectSameRotation(locator.getRotation(), rotation);
    expectNear(locator.getMatrix(), built);
}

TEST(ScaleLocatorTest, UniformScaleMultipliesEveryAxis)
{
    ScaleLocator locator;
    // Both scales multiply: (1, 2, 1) times 2 is (2, 4, 2).
    locator.setScale({ 1, 2, 1 });
    locator.setUniformScale(2);
    expectNear(locator.getMatrix(), glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 2)));
    // The base setters keep the scale in the matrix.
    locator.setPosition({ 1, 0, 0 });
    expectNear(locator.getMatrix(),
        glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0))
            * glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 2)));
}

TEST(ScaleLocatorTest, LoadReadsTheFortyFourByteRecord)
{
    content::ChunkListWriter record;
    // Eleven floats in order: position, rotation as x, y, z, w, scale per axis, uniform scale.
    record.f32(1).f32(2).f32(3).f32(0).f32(0).f32(0).f32(1).f32(2).f32(3).f32(4).f32(0.5f);
    binary::BinaryReader whole(record.bytes().data(), ScaleLocator::kRecordBytes);
    ScaleLocator locator;
    EXPECT_TRUE(locator.load(whole));
    EXPECT_EQ(locator.getScale(), glm::vec3(2, 3, 4));
    EXPECT_EQ(locator.getUniformScale(), 0.5f);
    expectNear(locator.getMatrix(),
        glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3))
            * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1.5f, 2)));

    // Forty bytes end just before the uniform scale, which keeps its default of 1 while the other
    // fields are loaded.
    binary::BinaryReader noUniform(record.bytes().data(), 40);
    ScaleLocator partial;
    EXPECT_FALSE(partial.load(noUniform));
    EXPECT_EQ(partial.getScale(), glm::vec3(2, 3, 4));
    EXPECT_EQ(partial.getUniformScale(), 1.0f);
}

TEST(ScaleLocatorTest, InterpolateFollowsTheShorterArc)
{
    ScaleLocator a;
    a.setRotationAndPosition(axisAngle(20, { 0, 0, 1 }), { 0, 0, 0 });
    a.setScale({ 1, 1, 1 });
    ScaleLocator b;
    b.setRotationAndPosition(axisAngle(100, { 0, 0, 1 }), { 10, 20, 30 });
    b.setScale({ 3, 3, 3 });
    b.setUniformScale(3);

    expectNear(ScaleLocator(a, b, 0).getMatrix(), a.getMatrix());
    expectNear(ScaleLocator(a, b, 1).getMatrix(), b.getMatrix());
    const ScaleLocator half(a, b, 0.5f);
    // Halfway from 20 to 100 degrees about the same axis is 60.
    expectSameRotation(half.getRotation(), axisAngle(60, { 0, 0, 1 }));
    EXPECT_EQ(half.getPosition(), glm::vec3(5, 10, 15));
    EXPECT_EQ(half.getScale(), glm::vec3(2, 2, 2));
    EXPECT_EQ(half.getUniformScale(), 2.0f);
    // t is not clamped.
    EXPECT_EQ(ScaleLocator(a, b, 2).getPosition(), glm::vec3(20, 40, 60));

    // q and -q are the same rotation: the result is q for every t.
    ScaleLocator q;
    q.setRotationAndPosition(axisAngle(40, { 1, 0, 0 }), {});
    ScaleLocator minusQ;
    minusQ.setRotationAndPosition(-q.getRotation(), {});
    for (float t : { 0.0f, 0.3f, 1.0f }) {
        const ScaleLocator mixed(q, minusQ, t);
        // The dot product is taken without an absolute value, so the result must also have the
        // sign of the first quaternion. Blending the components directly would pass through zero
        // on the way to the negated one.
        EXPECT_NEAR(glm::dot(mixed.getRotation(), q.getRotation()), 1.0f, kTolerance);
    }

    // Nearly equal rotations blend linearly without dividing by a vanishing sine.
    ScaleLocator near1;
    near1.setRotationAndPosition(glm::quat(1, 0, 0, 0), {});
    ScaleLocator near2;
    // In float the dot product of these two rounds to 1, so the angle and its sine can come out as
    // zero, and a spherical blend would divide zero by zero.
    near2.setRotationAndPosition(glm::normalize(glm::quat(1, 1e-5f, 0, 0)), {});
    const glm::quat blended = ScaleLocator(near1, near2, 0.5f).getRotation();
    EXPECT_FALSE(std::isnan(blended.w));
    EXPECT_NEAR(blended.w, 1.0f, kTolerance);
}

} // namespace
} // namespace zek::math
