#pragma once
// A die's roll without physics: it hops in from 5 units behind its landing point along the
// approach frame's z (a hop up to 10, then one up to 2), turns once about a random axis and lands
// showing its value under a random turn about the vertical axis. With table layout 2 it then
// jumps to a rest place one second after the roll began.
//
// Frame thread. Random numbers come from the C runtime's rand().

#include "kren/model/Behavior.h"

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kren::battle {

class DiceBehavior : public model::Behavior {
public:
    // The turn that shows a face on top (the model shows 1 unturned); values outside 1 to 6 show
    // the nearest face.
    static const glm::quat& faceRotation(std::int32_t value);

    // A uniform float in [a, b) from four rand() bytes (each rand() mod 255).
    static float uniform(float a, float b);

    // `start`: where the die lands and the frame of its approach; `seconds`: the roll's length
    // (0: at rest at once); `rest`: layout 2's rest place, used when `goesToRest`.
    DiceBehavior(
        const glm::mat4& start, std::int32_t value, double seconds, const glm::mat4& rest, bool goesToRest);
    ~DiceBehavior() override;

    void evaluate(
        zek::math::ScaleLocator& out, const zek::util::Duration& time, const SoundEffect& playSe) override;

    std::int32_t value() const { return m_value; }
    const glm::vec3& spinAxis() const { return m_spinAxis; }
    const glm::mat4& start() const { return m_start; }
    const glm::mat4& rest() const { return m_rest; }

private:
    glm::mat4 m_start;
    glm::vec3 m_spinAxis { 0.0f, 1.0f, 0.0f };
    std::int32_t m_value;
    double m_holdElapsed;
    double m_holdRate = 1.0;
    glm::mat4 m_rest;
    bool m_goesToRest;
};

} // namespace kren::battle
