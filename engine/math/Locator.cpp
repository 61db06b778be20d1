/*
 * Keeps position and rotation as the source and derives the matrix from them. Each mutator stores
 * its fields first and then calls the virtual updateMatrix, so a derived class can add its own
 * parts to the matrix without replacing the setters.
 */
#include "engine/math/Locator.h"

#include "engine/file/ByteOrder.h"

#include <glm/gtc/matrix_transform.hpp>

namespace zek::math {

Locator::Locator() = default;

Locator::Locator(const glm::vec3& position, const glm::quat& rotation)
    : m_position(position)
    , m_rotation(rotation)
{
    Locator::updateMatrix();
}

Locator::~Locator() = default;

void Locator::setMatrix(const glm::mat4& matrix)
{
    m_position = glm::vec3(matrix[3]);
    m_rotation = glm::quat_cast(glm::mat3(matrix));
    updateMatrix();
}

bool Locator::load(file::Stream& stream)
{
    float values[7];
    bool complete = readFloats(stream, values, 3);
    if (complete)
        m_position = glm::vec3(values[0], values[1], values[2]);
    complete = complete && readFloats(stream, values + 3, 4);
    // The record stores w last but glm's constructor takes it first, hence index 6 before 3, 4 and
    // 5.
    if (complete)
        m_rotation = glm::quat(values[6], values[3], values[4], values[5]);
    updateMatrix();
    return complete;
}

void Locator::updateMatrix()
{
    // The translation stands on the left, so a point is rotated about the origin first and then
    // moved.
    m_matrix = glm::translate(glm::mat4(1.0f), m_position) * glm::mat4_cast(m_rotation);
}

void Locator::setPosition(const glm::vec3& position)
{
    m_position = position;
    updateMatrix();
}

void Locator::setRotationAndPosition(const glm::quat& rotation, const glm::vec3& position)
{
    m_rotation = rotation;
    m_position = position;
    updateMatrix();
}

bool Locator::readFloats(file::Stream& stream, float* out, int count)
{
    std::uint8_t bytes[16];
    const auto size = static_cast<std::uint32_t>(4 * count);
    // The local buffer holds 16 bytes, so larger counts are refused before anything is read from
    // the stream.
    if (count > 4 || stream.read(bytes, size) != size)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = file::loadLittleEndianFloat(bytes + 4 * i);
    return true;
}

} // namespace zek::math
