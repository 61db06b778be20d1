/*
 * Works out a die's pose each frame from the roll's progress, a spin axis and a final rotation;
 * the last two are drawn once in the constructor, so evaluate itself uses no random numbers. The
 * position is computed in the start frame, while the rotation is a full turn multiplied onto the
 * one held in `to`. A die bound for a rest place leaves the roll after one second of frame time
 * and takes that pose instead.
 */
#include "kren/battle/DiceBehavior.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

std::uint32_t randomByte()
{
    // 0 to 254: the roll's bytes never reach 255.
    return static_cast<std::uint32_t>(std::rand() % 255);
}

std::uint32_t random32()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | randomByte();
    }
    // The largest result is 0xFEFEFEFE, so scaling by 2^-32 gives at most about 0.996.
    return value;
}

float unitSigned()
{
    return static_cast<float>(static_cast<double>(random32()) * 0x1p-32 * 2.0 - 1.0);
}

glm::quat aboutAxis(float degrees, const glm::vec3& axis)
{
    return glm::angleAxis(glm::radians(degrees), axis);
}

const std::array<glm::quat, 6> faces = {
    glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
    aboutAxis(-90.0f, { 1, 0, 0 }),
    aboutAxis(90.0f, { 0, 0, 1 }),
    aboutAxis(-90.0f, { 0, 0, 1 }),
    aboutAxis(90.0f, { 1, 0, 0 }),
    aboutAxis(180.0f, { 1, 0, 0 }),
};

// Rejection sampling ends with probability 1; the cap only bounds a pathological generator.
constexpr int axisTries = 64;

} // namespace

const glm::quat& DiceBehavior::faceRotation(std::int32_t value)
{
    return faces[static_cast<std::size_t>(std::clamp(value, 1, 6) - 1)];
}

float DiceBehavior::uniform(float a, float b)
{
    return static_cast<float>(static_cast<double>(random32()) * 0x1p-32 * (b - a) + a);
}

DiceBehavior::DiceBehavior(
    const glm::mat4& start, std::int32_t value, double seconds, const glm::mat4& rest, bool goesToRest)
    : m_start(start)
    , m_value(value)
    , m_holdElapsed(seconds)
    , m_rest(rest)
    , m_goesToRest(goesToRest)
{
    for (int i = 0; i < axisTries; ++i) {
        const glm::vec3 axis(unitSigned(), unitSigned(), unitSigned());
        // Points outside the unit ball are dropped so that directions do not lean toward the
        // cube's corners; if no try fits, the y axis stays.
        if (glm::length(axis) <= 1.0f) {
            m_spinAxis = axis;
            break;
        }
    }
    // Half the yaw angle, as a quaternion needs: a draw of 0.25 gives pi/4, a 90 degree turn. The
    // yaw multiplies from the left, so it acts after the face turn and keeps that face on top.
    const float h = uniform(0.0f, 1.0f) * 2.0f * pi * 0.5f;
    const glm::quat yaw(std::cos(h), 0.0f, std::sin(h), 0.0f);
    to.setRotationAndPosition(glm::normalize(yaw * faceRotation(value)), glm::vec3(start[3]));
    duration = seconds;
    timeUnit = 1.0;
}

DiceBehavior::~DiceBehavior() = default;

void DiceBehavior::evaluate(
    zek::math::ScaleLocator& out, const zek::util::Duration& time, const SoundEffect& playSe)
{
    zek::math::ScaleLocator ignored;
    model::Behavior::evaluate(ignored, time, playSe);
    const float t = static_cast<float>(progress());
    if (m_goesToRest) {
        m_holdElapsed += m_holdRate * time.seconds();
        // m_holdElapsed began at the roll's length, which is taken off again here: with a 0.5 s
        // roll it reads 1.5 after one second, and 1.5 - 0.5 reaches 1.
        if ((m_holdElapsed - m_holdRate / timeUnit * duration) / m_holdRate >= 1.0) {
            out = zek::math::ScaleLocator(m_rest * glm::mat4_cast(faceRotation(m_value)));
            return;
        }
    }
    float hop = 10.0f * std::sin(2.0f * pi * t);
    if (hop < 0.0f) {
        hop *= -0.2f;
    }
    // At the ends the hop is left out rather than taken as sin(2 pi), which is not exactly 0 in floats.
    if (t <= 0.0f || t >= 1.0f) {
        hop = 0.0f;
    }
    const glm::vec3 position(m_start * glm::vec4(0.0f, hop, 5.0f * (1.0f - t), 1.0f));
    // Half the spin angle falls from pi to 0, a full turn; at t = 1 only the rotation of `to` is
    // left.
    const float h = pi * (1.0f - t);
    const glm::vec3 axis = m_spinAxis * std::sin(h);
    const glm::quat spin = glm::normalize(glm::quat(std::cos(h), axis.x, axis.y, axis.z) * to.getRotation());
    out = zek::math::ScaleLocator();
    out.setRotationAndPosition(spin, position);
}

} // namespace kren::battle
