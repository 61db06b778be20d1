// One playing clip: a frame range of a clip on its own copy of the clip's skeleton, advanced by
// the frame's time step, looping or finishing with notifications to its listeners, and able to
// hand control back to a script that waits on it.
#pragma once

#include "engine/animation/AnimationRequest.h"
#include "engine/animation/ClipData.h"
#include "engine/memory/SharedFromThis.h"
#include "engine/util/Duration.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace zek::model {
class Skeleton;
}
namespace zek::scheduler {
class Scheduler;
}

namespace zek::animation {

class AnimationSequencer;

class Animation : public memory::SharedFromThis<Animation> {
public:
    static constexpr std::uint32_t kFinished = 1u << 0;
    static constexpr std::uint32_t kHeld = 1u << 1; // stored, not interpreted by the engine
    static constexpr std::uint32_t kStopped = 1u << 2;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onAnimationFinished(Animation& /*animation*/) { }
        virtual void onAnimationLoop(Animation& /*animation*/) { }
    };

    // The clip must be valid for the animation to play; an animation of an invalid clip has no
    // clip and never advances.
    Animation(const ClipData& clip, const AnimationRequest& request);

    // Listeners are not owned; they are told in the order added.
    void addListener(Listener* listener);
    void advance(const util::Duration& step);
    // The layer weight at the current frame, from the fade-in and fade-out.
    float weight() const;
    // Gives up those channels; with none left the animation is stopped.
    void removeChannels(std::uint32_t mask);
    // The bone's motion since the previous call (the bone's matrix on the first call).
    glm::mat4 rootMotionDelta(std::uint32_t boneId);
    bool isClipActive(std::int32_t value) const;

    void addScheduler(std::shared_ptr<scheduler::Scheduler> scheduler);
    void setSequencer(std::shared_ptr<AnimationSequencer> sequencer) { m_sequencer = std::move(sequencer); }

    const AnimationRequest& request() const { return m_request; }
    const std::shared_ptr<model::Skeleton>& skeleton() const { return m_skeleton; }
    double position() const { return m_position; }
    double rate() const { return m_rate; }
    std::uint32_t flags() const { return m_flags; }
    bool isFinished() const { return (m_flags & kFinished) != 0; }
    bool isStopped() const { return (m_flags & kStopped) != 0; }
    // The frame shown at the current position.
    double frame() const;

private:
    void sample();
    void notify(void (Listener::*hook)(Animation&));
    void fireClips(double from, double to);
    // The position of a frame number at the animation's rate.
    double positionOf(double frame) const;

    std::vector<Listener*> m_listeners;
    ClipData m_clip;
    AnimationRequest m_request;
    std::shared_ptr<model::Skeleton> m_skeleton;
    double m_position = 0.0; // in frames at the animation's rate
    double m_rate = 0.0;     // frames per second; the clip's rate
    std::uint32_t m_flags = 0;
    std::shared_ptr<AnimationSequencer> m_sequencer; // resumed when the animation finishes
    glm::mat4 m_rootMatrix{1.0f};                    // inverse of the root bone at the last query
    std::vector<std::shared_ptr<scheduler::Scheduler>> m_schedulers;
};

} // namespace zek::animation
