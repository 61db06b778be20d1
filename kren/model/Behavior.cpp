#include "kren/model/Behavior.h"

#include <cmath>
#include <numbers>

namespace kren::model {

double Behavior::progress() const
{
    return duration > 0.0 ? elapsed / (timeScale / timeUnit * duration) : 1.0;
}

void Behavior::evaluate(
    zek::math::ScaleLocator& out, const zek::util::Duration& time, const SoundEffect& playSe)
{
    const double end = timeScale / timeUnit * duration;
    if (elapsed < end) {
        elapsed += timeScale * time.seconds();
        if (elapsed >= end) {
            // The fraction becomes exactly 1 whatever the scale was.
            elapsed = duration;
            timeScale = timeUnit;
            if (endSoundId != 0) {
                if (playSe) {
                    playSe(endSoundId, 1.0f);
                }
                endSoundId = 0;
            }
        }
    }
    const float t = static_cast<float>(progress());
    out = from;
    out.interpolate(to, t);
    // At the ends the arc is left out rather than added as sin(pi), which is not exactly 0 in
    // floats: the move starts and ends exactly on its transforms.
    if (t > 0.0f && t < 1.0f) {
        glm::vec3 position = out.getPosition();
        position.y += arcHeight * std::sin(t * std::numbers::pi_v<float>);
        out.setPosition(position);
    }
}

} // namespace kren::model
