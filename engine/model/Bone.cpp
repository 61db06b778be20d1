/*
 * Builds a bone's local matrix from its parts and blends one pose into another. The fields are
 * public, so code that writes rotation, scale or translation directly must call updateMatrix
 * afterwards; setTransform and blend do it themselves.
 */
#include "engine/model/Bone.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace zek::model {

void Bone::setTransform(const glm::vec3& newScale, const glm::vec4& newRotation, const glm::vec3& newTranslation)
{
    scale = newScale;
    rotation = newRotation;
    translation = newTranslation;
    updateMatrix();
}

void Bone::updateMatrix()
{
    const float x = rotation.x;
    const float y = rotation.y;
    const float z = rotation.z;
    const float w = rotation.w;
    // Each column is a rotated axis times its scale, which assumes a unit quaternion. A quarter
    // turn about z (z = w = 0.7071) makes this column (0, 1, 0) times scale.x.
    localMatrix[0] = scale.x * glm::vec4(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0);
    localMatrix[1] = scale.y * glm::vec4(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0);
    localMatrix[2] = scale.z * glm::vec4(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0);
    localMatrix[3] = glm::vec4(translation, 1.0f);
}

void Bone::blend(const Bone& target, float t)
{
    // Written as a negation so that a NaN t also leaves the pose alone.
    if (!(t > 0.0f)) {
        return;
    }
    if (t < 1.0f) {
        rotation = slerp(rotation, target.rotation, t);
        translation += (target.translation - translation) * t;
        scale += (target.scale - scale) * t;
        colour += (target.colour - colour) * t;
        // The offset is not interpolated: any t above 0 takes the target's value at once.
        textureOffset = target.textureOffset;
    } else {
        rotation = target.rotation;
        translation = target.translation;
        scale = target.scale;
        colour = target.colour;
        textureOffset = target.textureOffset;
    }
    updateMatrix();
}

glm::vec4 slerp(const glm::vec4& from, glm::vec4 to, float t)
{
    float d = glm::dot(from, to);
    if (d < 0.0f) {
        to = -to;
        d = -d;
    }
    if (d > 0.9999999f) {
        return from + (to - from) * t;
    }
    // At t = 0.5 and theta = 60 degrees both weights are sin 30 / sin 60, about 0.577, and the
    // result keeps unit length.
    const float theta = std::acos(d);
    return (std::sin(t * theta) * to + std::sin((1.0f - t) * theta) * from) / std::sin(theta);
}

} // namespace zek::model
