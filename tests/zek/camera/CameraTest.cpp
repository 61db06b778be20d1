// Camera maths: orthographic and perspective projections, project and unproject.

#include "engine/camera/OrthoCamera.h"
#include "engine/camera/PerspectiveCamera.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zek::camera;

namespace {

// Compares each component separately, so a failure names the axis that is off.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Camera, OrthoMapsWorldPixelsOntoTheViewport)
{
    OrthoCamera camera;
    EXPECT_EQ(camera.nearPlane(), -5000.0f);
    EXPECT_EQ(camera.farPlane(), 5000.0f);
    camera.setViewport({ 0, 0, 640, 480 });
    camera.update();
    // Depth falls as z grows: 5000 maps to 0, -5000 to 1, and 0 lies halfway at 0.5.
    expectNear(camera.project({ 0, 0, 0 }), { 0, 0, 0.5f }, 1e-4f);
    expectNear(camera.project({ 640, 480, 0 }), { 640, 480, 0.5f }, 1e-3f);
    expectNear(camera.project({ 0, 0, 5000 }), { 0, 0, 0 }, 1e-4f);
    expectNear(camera.project({ 0, 0, -5000 }), { 0, 0, 1 }, 1e-4f);
}

TEST(Camera, OrthoPositionAndScaleMoveTheWorld)
{
    OrthoCamera camera;
    camera.setViewport({ 100, 50, 640, 480 });
    camera.setPosition({ 10, 20, 0 });
    camera.setScale({ 2, 2, 1 });
    camera.update();
    // World p goes to scale x p - position, then onto the viewport.
    expectNear(camera.project({ 5, 10, 0 }), { 100 + 0, 50 + 0, 0.5f }, 1e-3f);
    // 15 * 2 - 10 = 20 and 20 * 2 - 20 = 20, to which the viewport's corner 100, 50 is added. The
    // position is subtracted after scaling, so it is measured in scaled units.
    expectNear(camera.project({ 15, 20, 0 }), { 100 + 20, 50 + 20, 0.5f }, 1e-3f);
    // The view is applied first, so it stands on the right.
    EXPECT_EQ(camera.viewProjection(), camera.projection() * camera.view());
}

// The angle belongs to the shorter side of the viewport and the longer side follows from the
// aspect ratio, so turning the viewport swaps the two half extents.
TEST(Camera, PerspectiveFieldOfViewSpansTheShorterSide)
{
    PerspectiveCamera wide;
    EXPECT_EQ(wide.nearPlane(), 1.0f);
    EXPECT_EQ(wide.farPlane(), 10000.0f);
    wide.setViewport({ 0, 0, 1280, 720 });
    wide.update();
    // Half of the default field of view of 50 degrees; half extents are measured at distance 1.
    const float t = std::tan(25.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(wide.halfHeight(), t, 1e-5f);
    EXPECT_NEAR(wide.halfHeight(), 0.4663f, 1e-4f);
    EXPECT_NEAR(wide.halfWidth(), t * 16.0f / 9.0f, 1e-5f);

    PerspectiveCamera tall;
    tall.setViewport({ 0, 0, 720, 1280 });
    tall.update();
    EXPECT_NEAR(tall.halfWidth(), t, 1e-5f);
    EXPECT_NEAR(tall.halfHeight(), t * 16.0f / 9.0f, 1e-5f);
    // glm's frustum layout.
    const glm::mat4& p = wide.projection();
    EXPECT_NEAR(p[0][0], 1.0f / wide.halfWidth(), 1e-5f);
    // This element puts the negated view-space z into w, which produces the perspective division.
    EXPECT_EQ(p[2][3], -1.0f);
    // -2fn / (f - n) with n = 1 and f = 10000, about -2.0002.
    EXPECT_NEAR(p[3][2], -(2.0f * 10000.0f * 1.0f) / (10000.0f - 1.0f), 1e-3f);
}

TEST(Camera, UnprojectUndoesProject)
{
    PerspectiveCamera camera;
    camera.setViewport({ 10, 20, 1280, 720 });
    camera.setEye({ 0, 5, -10 });
    camera.setTarget({ 0, 0, 0 });
    camera.update();
    OrthoCamera ortho;
    ortho.setViewport({ 0, 0, 800, 600 });
    ortho.update();
    // The points all lie in front of the perspective camera, which stands at z = -10 and looks
    // towards the origin.
    const glm::vec3 points[] = { { 0, 0, 0 }, { 3, -2, 4 }, { -50, 20, 200 }, { 1, 1, -5 } };
    for (const glm::vec3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        const glm::vec3 back = camera.unproject(camera.project(p));
        // Perspective depth gets coarser with distance, so the tolerance grows with z: 0.002 at z
        // = 0 and about 0.4 at z = 200. The orthographic depth is linear and needs no such
        // allowance.
        expectNear(back, p, 2e-3f * (1.0f + std::abs(p.z)));
        expectNear(ortho.unproject(ortho.project(p)), p, 1e-2f);
    }
}

TEST(Camera, CloneKeepsClassAndFields)
{
    PerspectiveCamera camera;
    camera.setFieldOfView(35);
    camera.setEye({ 1, 2, 3 });
    camera.setTarget({ 4, 5, 6 });
    camera.setUp({ 0, 0, 1 });
    camera.setViewport({ 1, 2, 30, 40 });
    camera.update();
    // clone() is called through the concrete class but answers a base pointer; the cast fails if
    // the copy lost its derived type.
    auto copy = std::dynamic_pointer_cast<PerspectiveCamera>(camera.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fieldOfView(), 35.0f);
    EXPECT_EQ(copy->eye(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy->target(), glm::vec3(4, 5, 6));
    EXPECT_EQ(copy->up(), glm::vec3(0, 0, 1));
    EXPECT_EQ(copy->viewport(), (Viewport { 1, 2, 30, 40 }));
    // The copy was not updated, so its matrix must have been copied along with the fields.
    EXPECT_EQ(copy->projection(), camera.projection());

    OrthoCamera ortho;
    ortho.setPosition({ 7, 8, 9 });
    auto orthoCopy = std::dynamic_pointer_cast<OrthoCamera>(ortho.clone());
    ASSERT_NE(orthoCopy, nullptr);
    EXPECT_EQ(orthoCopy->position(), glm::vec3(7, 8, 9));
}

// The base class derives nothing from position or angle, so update() must leave both matrices as
// set and just combine them.
TEST(Camera, PlainCameraKeepsTheMatricesItIsGiven)
{
    Camera camera;
    glm::mat4 view(1.0f);
    view[3] = glm::vec4(1, 2, 3, 1);
    // A scaling by 2 in x, y and z once the last diagonal element is put back to 1.
    glm::mat4 projection(2.0f);
    projection[3][3] = 1.0f;
    camera.setView(view);
    camera.setProjection(projection);
    camera.update();
    EXPECT_EQ(camera.view(), view);
    EXPECT_EQ(camera.viewProjection(), projection * view);
}

} // namespace
