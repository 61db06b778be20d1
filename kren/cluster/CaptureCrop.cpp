/*
 * Computes which part of the camera frame fills a portrait box, and the matrix that turns window
 * positions into coordinates of that part.
 */
#include "kren/cluster/CaptureCrop.h"

#include <algorithm>

namespace kren::cluster {

glm::mat3 cropMatrix(glm::vec2 minimum, glm::vec2 maximum, glm::vec2 focus)
{
    const float width = maximum.x - minimum.x;
    const float height = maximum.y - minimum.y;
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return glm::mat3(0.0f);
    }
    const float sx = width / capturePictureSize.x;
    const float sy = height / capturePictureSize.y;
    // The larger ratio fills its whole axis. A 100 x 100 box gives k = 0.4167, fx = 0.75 and fy =
    // 1; focus.x 0.9 then clamps ox to 0.25.
    const float k = std::max(sx, sy);
    const float fx = sx / k;
    const float fy = sy / k;
    const float ox = std::clamp(focus.x - fx / 2.0f, 0.0f, 1.0f - fx);
    const float oy = std::clamp(focus.y - fy / 2.0f, 0.0f, 1.0f - fy);
    glm::mat3 matrix(1.0f);
    matrix[0] = glm::vec3(fx / width, 0.0f, 0.0f);
    matrix[1] = glm::vec3(0.0f, -fy / height, 0.0f);
    matrix[2] = glm::vec3(ox - minimum.x * fx / width, oy + maximum.y * fy / height, 1.0f);
    return matrix;
}

} // namespace kren::cluster
