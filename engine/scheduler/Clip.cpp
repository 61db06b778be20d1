/*
 * Turns the frame span of one advance into a clip's enter, update and leave hooks. update decides
 * whether the span touches the range and keeps kActive in step, so onLeave only follows an
 * onEnter; one long advance can call all three hooks. forceLeave closes an open range without a
 * final onUpdate.
 */
#include "engine/scheduler/Clip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zek::scheduler {

Clip::Clip(std::weak_ptr<Scheduler> owner, std::int32_t value)
    : m_owner(std::move(owner))
    , m_value(value)
{
}

void Clip::setRange(std::int32_t start, std::int32_t end)
{
    m_start = start;
    m_end = end;
}

std::int32_t Clip::wholeFrame(float position)
{
    // Positions come from animation arithmetic; a NaN or a value beyond the frame range is
    // pinned so the conversion below stays defined.
    if (std::isnan(position)) {
        return 0;
    }
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const double clamped = std::clamp(static_cast<double>(position), -limit, limit);
    const auto thousandths = static_cast<std::int64_t>(std::llround(clamped * 1000.0));
    return static_cast<std::int32_t>(thousandths / 1000);
}

void Clip::update(float from, float to)
{
    const std::int32_t f = wholeFrame(from);
    const std::int32_t t = wholeFrame(to);

    bool hit = (m_start <= f && f < m_end) || (f <= m_start && m_start < t);
    // Catches playing backwards: for the range [3, 10), going from 12 to 5 fails the first test
    // but passes here, as 3 < 5 <= 10.
    if (!hit && m_start < m_end) {
        hit = (m_start < t && t <= m_end) || (f < m_end && m_end <= t);
    }

    if (!isActive()) {
        if (!hit) {
            return;
        }
        m_flags |= kActive;
        onEnter();
    }
    if (hit) {
        onUpdate(static_cast<float>(std::max(f, m_start)), static_cast<float>(std::min(t, m_end)));
        if (t < m_end) {
            return;
        }
    }
    // Tested again because a hook may have called forceLeave.
    if (isActive()) {
        m_flags &= ~kActive;
        onLeave();
    }
}

void Clip::forceLeave()
{
    if (isActive()) {
        m_flags &= ~kActive;
        onLeave();
    }
}

} // namespace zek::scheduler
