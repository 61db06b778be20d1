#pragma once

// The engine's transform value: a position and a unit rotation quaternion,
// kept together with the 4x4 matrix T x R they make (glm conventions:
// column-major, quaternions stored x, y, z, w). The matrix is a cache that
// every setter refreshes, so it always matches the fields.
//
// Stream record read by load (little-endian floats, no header): position
// x, y, z (12 bytes), then rotation x, y, z, w (16 bytes).

#include "engine/file/Stream.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace zek::math {

class Locator {
public:
    static constexpr std::uint32_t kRecordBytes = 28;

    Locator();
    Locator(const glm::vec3& position, const glm::quat& rotation);
    Locator(const Locator&) = default;
    Locator& operator=(const Locator&) = default;
    virtual ~Locator();

    // Position from the translation column, rotation from the upper-left 3x3
    // part (scale in it is not removed, so a scaled matrix gives a rotation
    // that is not of unit length).
    virtual void setMatrix(const glm::mat4& matrix);
    // Reads the record field by field, each only when the one before arrived
    // whole; a field that arrives short keeps its previous value. The matrix
    // is refreshed in every case; true only when the whole record arrived.
    virtual bool load(file::Stream& stream);
    virtual void updateMatrix();

    void setPosition(const glm::vec3& position);
    void setRotationAndPosition(const glm::quat& rotation, const glm::vec3& position);

    const glm::vec3& getPosition() const { return m_position; }
    const glm::quat& getRotation() const { return m_rotation; }
    const glm::mat4& getMatrix() const { return m_matrix; }

protected:
    // Reads `count` little-endian floats; false (nothing stored) when fewer arrived.
    static bool readFloats(file::Stream& stream, float* out, int count);

    glm::vec3 m_position { 0.0f };
    glm::quat m_rotation { 1.0f, 0.0f, 0.0f, 0.0f }; // identity (w first in glm's constructor)
    glm::mat4 m_matrix { 1.0f };
};

} // namespace zek::math
