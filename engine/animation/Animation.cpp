/*
 * Turns a frame range of a clip into a moving position, a sampled skeleton and notifications. The
 * constructor settles the range and poses the start frame; after that advance() moves the position
 * by rate times step, fires the schedulers for the stretch covered and samples the pose. At the
 * end of the range it either wraps or sets kFinished and resumes a waiting script. Positions run
 * at m_rate while requests count clip frames, so frame() and positionOf() convert between the two.
 */
#include "engine/animation/Animation.h"

#include "engine/animation/AnimationSequencer.h"
#include "engine/model/Bone.h"
#include "engine/model/Skeleton.h"
#include "engine/scheduler/Scheduler.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zek::animation {

namespace {

// A frame position as the schedulers take it; beyond the float range it is pinned, not undefined.
float asFrame(double position)
{
    constexpr double limit = std::numeric_limits<float>::max();
    return std::isnan(position) ? 0.0f : static_cast<float>(std::clamp(position, -limit, limit));
}

} // namespace

Animation::Animation(const ClipData& clip, const AnimationRequest& request)
    : m_request(request)
{
    // With an invalid clip the skeleton stays null and the rate 0; frame(), sample() and advance()
    // each test for this state.
    if (!clip.isValid()) {
        return;
    }
    m_clip = clip;
    const std::int64_t last = static_cast<std::int64_t>(clip.frameCount()) - 1;

    // For a clip of 30 frames last is 29: start -5 becomes 24 and end 0 becomes 29, while end -10
    // becomes 19 and is raised to 24, which leaves an empty range.
    std::int64_t start = request.startFrame;
    if (start < 0) {
        start += last;
    }
    start = std::clamp<std::int64_t>(start, 0, last);
    std::int64_t end = request.endFrame > 0 ? request.endFrame : request.endFrame + last;
    end = std::min(std::max(end, start), last);
    m_request.startFrame = static_cast<std::int32_t>(start);
    m_request.endFrame = static_cast<std::int32_t>(end);

    m_skeleton = clip.makeSkeleton();
    m_rate = clip.frameRate();
    // No positionOf() is needed here: the rate was just set to the clip's own, so position and
    // frame number are equal.
    m_position = static_cast<double>(start);
    sample();
}

void Animation::addListener(Listener* listener)
{
    if (listener) {
        m_listeners.push_back(listener);
    }
}

void Animation::addScheduler(std::shared_ptr<scheduler::Scheduler> scheduler)
{
    if (scheduler) {
        m_schedulers.push_back(std::move(scheduler));
    }
}

double Animation::frame() const
{
    return m_rate > 0.0 ? m_clip.frameRate() / m_rate * m_position : 0.0;
}

double Animation::positionOf(double frame) const
{
    return m_rate / m_clip.frameRate() * frame;
}

void Animation::sample()
{
    if (!m_skeleton) {
        return;
    }
    // Extreme rates lose precision in the position; the frame shown stays inside the clip.
    const double shown = std::trunc(frame());
    // The pose is left as it was, because converting a NaN or infinity to an integer is undefined.
    if (!std::isfinite(shown)) {
        return;
    }
    const double last = static_cast<double>(m_clip.frameCount()) - 1.0;
    m_clip.samplePose(*m_skeleton, static_cast<std::int64_t>(std::clamp(shown, 0.0, last)));
}

void Animation::fireClips(double from, double to)
{
    const double toFrames = m_clip.frameRate() / m_rate;
    for (std::size_t i = 0; i < m_schedulers.size(); ++i) {
        // The index and the local reference keep this loop valid if an update adds a scheduler and
        // the vector reallocates.
        const std::shared_ptr<scheduler::Scheduler> scheduler = m_schedulers[i];
        scheduler->update(asFrame(toFrames * from), asFrame(toFrames * to));
    }
}

void Animation::advance(const util::Duration& step)
{
    // An empty range shows its one frame and never finishes. kHeld stops time here just as the
    // other two flags do.
    if (!m_clip.isValid() || m_request.endFrame - m_request.startFrame <= 0
        || (m_flags & (kFinished | kHeld | kStopped)) != 0) {
        return;
    }
    const double next = m_position + m_rate * step.seconds();
    if (!std::isfinite(next)) {
        return;
    }
    const double endPosition = positionOf(m_request.endFrame);
    if (next < endPosition) {
        fireClips(m_position, next);
        m_position = next;
        sample();
        return;
    }

    fireClips(m_position, endPosition);
    // Keeps this animation alive while listeners run: one may drop the stack that holds it.
    const std::shared_ptr<Animation> self = weak_from_this().lock();
    if (m_request.loops()) {
        const double start = positionOf(m_request.startFrame);
        const double length = positionOf(m_request.endFrame - m_request.startFrame);
        // Wraps however far the step overshot: in a range of 10 to 20, next 47 is 37 past the
        // start, less three rounds of 10, so play goes on at 17.
        const double wrapped = start + ((next - start) - std::floor((next - start) / length) * length);
        m_request.fadeInFrames = 0; // later rounds do not fade in
        fireClips(start, wrapped);
        // Listeners run before the position changes, so they still see the one from before the
        // wrap.
        notify(&Listener::onAnimationLoop);
        m_position = wrapped;
        sample();
        return;
    }

    // The flag is set before anyone is told, so listeners and the resumed script already find
    // isFinished() true.
    m_flags |= kFinished;
    notify(&Listener::onAnimationFinished);
    // The local copy keeps the script alive while it runs, even if m_sequencer is replaced
    // meanwhile.
    if (const std::shared_ptr<AnimationSequencer> sequencer = m_sequencer) {
        sequencer->runIfRunning();
    }
}

void Animation::notify(void (Listener::*hook)(Animation&))
{
    // By index, over the listeners there were when telling began: a listener may add listeners or
    // start animations while it is told, and one that adds a listener each time must not loop.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        (m_listeners[i]->*hook)(*this);
    }
}

float Animation::weight() const
{
    const double x = frame();
    const double fadeIn = m_request.fadeInFrames;
    const double fadeOut = m_request.fadeOutFrames;
    // Without a fade-in, a frame of 0 or more fails this test, so nothing is divided by zero.
    // Frame 4 of a 10-frame fade-in weighs 0.4.
    if (x < fadeIn) {
        return static_cast<float>(x / fadeIn);
    }
    // How far the fade-out has run: with end 30 and a fade-out of 10, frame 25 gives 5 and so a
    // weight of 0.5.
    const double d = x - (m_request.endFrame - fadeOut);
    if (d > 0.0 && fadeOut > 0.0) {
        return static_cast<float>(1.0 - d / fadeOut);
    }
    return 1.0f;
}

void Animation::removeChannels(std::uint32_t mask)
{
    // An animation that holds none of these channels is left alone, so one that began with an
    // empty mask is not stopped here.
    if ((m_request.mask & mask) == 0) {
        return;
    }
    m_request.mask &= ~mask;
    if (m_request.mask == 0) {
        m_flags |= kStopped;
    }
}

glm::mat4 Animation::rootMotionDelta(std::uint32_t boneId)
{
    const model::Bone* bone = m_skeleton ? m_skeleton->findBoneById(boneId) : nullptr;
    if (isFinished() || !bone) {
        return glm::mat4(1.0f);
    }
    // m_rootMatrix is the inverse of the last matrix seen, so the product is the step from that
    // pose to this one. Each call moves this reference, whichever bone is asked for.
    const glm::mat4 delta = m_rootMatrix * bone->localMatrix;
    m_rootMatrix = glm::inverse(bone->localMatrix);
    return delta;
}

bool Animation::isClipActive(std::int32_t value) const
{
    return std::any_of(m_schedulers.begin(), m_schedulers.end(),
                       [value](const auto& scheduler) { return scheduler->isActive(value); });
}

} // namespace zek::animation
