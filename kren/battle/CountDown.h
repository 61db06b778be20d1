#pragma once
// A prompt's time limit counted on the frame thread: the countdown figure and its sound appear for
// the last five seconds (at speed 1) and the time-out runs once when the time is up, unless the
// battle has been aborted or the scene is gone. The battle UI level owns at most one, as a child.
//
// Frame thread.

#include "kren/framework/Component.h"

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::sound {
class SoundObject;
}

namespace kren::battle {

class BattleUi;

class CountDown : public framework::Component {
public:
    static constexpr std::uint32_t figureCluster = 1382964917;
    static constexpr std::uint32_t figureClip = 1983108037;
    static constexpr std::uint32_t soundId = 105255555;
    static constexpr double figureSeconds = 5.0;

    using TimeOut = std::function<void()>;

    CountDown(std::weak_ptr<sight::Sight> sight, std::weak_ptr<BattleUi> level, double remaining,
        double speed, const glm::vec3& position, TimeOut timeOut);
    ~CountDown() override;

    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // One frame of `seconds` (onUpdate passes the context's frame time).
    void advance(double seconds);

    void setPosition(float x, float y, float z);

    double remaining() const { return m_remaining; }
    const glm::vec3& position() const { return m_position; }
    const std::shared_ptr<zek::cluster::ClusterObject>& figure() const { return m_figure; }
    bool hasShownFigure() const { return m_shown; }
    bool hasRunOut() const { return m_ranOut; }

private:
    void showFigure();

    // Weak: a countdown still held elsewhere must not reach a level that is gone.
    std::weak_ptr<BattleUi> m_level;
    double m_remaining;
    double m_speed;
    glm::vec3 m_position;
    TimeOut m_timeOut;
    std::shared_ptr<zek::cluster::ClusterObject> m_figure;
    std::shared_ptr<sound::SoundObject> m_sound;
    bool m_shown = false;
    bool m_ranOut = false;
};

} // namespace kren::battle
