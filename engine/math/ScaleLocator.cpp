/*
 * Adds scale to the base transform by overriding updateMatrix, which the base setters also call,
 * so moving or turning the object keeps its scale. Interpolation blends position, rotation and
 * scales separately and rebuilds the matrix once at the end.
 */
#include "engine/math/ScaleLocator.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace zek::math {

namespace {

// Above this dot product the two rotations are treated as equal and blended linearly.
constexpr float kLinearThreshold = 0.99999988f; // 1 - 2^-23

} // namespace

ScaleLocator::ScaleLocator() = default;

ScaleLocator::ScaleLocator(const glm::mat4& matrix)
{
    ScaleLocator::setMatrix(matrix);
}

ScaleLocator::ScaleLocator(const ScaleLocator& other)
    : Locator(other)
    , m_scale(other.m_scale)
    , m_uniformScale(other.m_uniformScale)
{
    ScaleLocator::updateMatrix();
}

ScaleLocator::ScaleLocator(const ScaleLocator& a, const ScaleLocator& b, float t)
    : ScaleLocator(a)
{
    interpolate(b, t);
}

void ScaleLocator::setMatrix(const glm::mat4& matrix)
{
    m_scale = glm::vec3(glm::length(matrix[0]), glm::length(matrix[1]), glm::length(matrix[2]));
    m_uniformScale = 1.0f;
    // Dividing each column by its length leaves pure axes for the quaternion conversion, which
    // expects a rotation without scale; the columns must therefore have non-zero length.
    const glm::mat3 rotation(
        glm::vec3(matrix[0]) / m_scale.x, glm::vec3(matrix[1]) / m_scale.y, glm::vec3(matrix[2]) / m_scale.z);
    m_rotation = glm::quat_cast(rotation);
    m_position = glm::vec3(matrix[3]);
    updateMatrix();
}

bool ScaleLocator::load(file::Stream& stream)
{
    // Values 0 to 2 are the position, 3 to 6 the rotation, 7 to 9 the scale and 10 the uniform
    // scale, read in parts because readFloats takes at most four.
    float values[11];
    bool complete = readFloats(stream, values, 3);
    if (complete)
        m_position = glm::vec3(values[0], values[1], values[2]);
    complete = complete && readFloats(stream, values + 3, 4);
    if (complete)
        m_rotation = glm::quat(values[6], values[3], values[4], values[5]);
    complete = complete && readFloats(stream, values + 7, 3);
    if (complete)
        m_scale = glm::vec3(values[7], values[8], values[9]);
    complete = complete && readFloats(stream, values + 10, 1);
    if (complete)
        m_uniformScale = values[10];
    updateMatrix();
    return complete;
}

void ScaleLocator::updateMatrix()
{
    // The scale stands on the right, so it acts first, along the object's own axes. A scale of (1,
    // 2, 3) with a uniform scale of 2 gives factors 2, 4 and 6.
    m_matrix = glm::translate(glm::mat4(1.0f), m_position) * glm::mat4_cast(m_rotation)
        * glm::scale(glm::mat4(1.0f), m_scale * m_uniformScale);
}

void ScaleLocator::interpolate(const ScaleLocator& other, float t)
{
    glm::quat target = other.m_rotation;
    float d = glm::dot(m_rotation, target);
    // A quaternion and its negative describe the same rotation; flipping the sign when the dot
    // product is negative picks the shorter way round.
    if (d < 0.0f) {
        target = -target;
        d = -d;
    }
    // Near d = 1 the angle goes to zero and the division by sin(theta) below would break down.
    if (d > kLinearThreshold) {
        m_rotation = m_rotation + (target - m_rotation) * t;
    } else {
        const float theta = std::acos(d);
        m_rotation
            = (m_rotation * std::sin((1.0f - t) * theta) + target * std::sin(t * theta)) / std::sin(theta);
    }
    m_position += (other.m_position - m_position) * t;
    m_scale += (other.m_scale - m_scale) * t;
    m_uniformScale += (other.m_uniformScale - m_uniformScale) * t;
    updateMatrix();
}

void ScaleLocator::setScale(const glm::vec3& scale)
{
    m_scale = scale;
    updateMatrix();
}

void ScaleLocator::setUniformScale(float uniformScale)
{
    m_uniformScale = uniformScale;
    updateMatrix();
}

} // namespace zek::math
