#include "engine/scheduler/Scheduler.h"

#include "engine/scheduler/Clip.h"
#include "engine/scheduler/ClipTrack.h"

namespace zek::scheduler {

Scheduler::~Scheduler()
{
    for (const auto& track : m_tracks) {
        for (std::size_t i = 0; i < track->clipCount(); ++i) {
            track->clip(i)->forceLeave();
        }
    }
}

std::shared_ptr<Clip> Scheduler::createClip(std::int32_t value)
{
    // shared_from_this throws std::bad_weak_ptr for a scheduler that no shared pointer holds.
    return std::make_shared<Clip>(std::weak_ptr<Scheduler>(shared_from_this()), value);
}

void Scheduler::addTrack(std::shared_ptr<ClipTrack> track)
{
    if (track) {
        m_tracks.push_back(std::move(track));
    }
}

void Scheduler::update(float from, float to)
{
    // By index: a clip's hook may add tracks or clips while the walk runs.
    for (std::size_t t = 0; t < m_tracks.size(); ++t) {
        const std::shared_ptr<ClipTrack> track = m_tracks[t];
        for (std::size_t c = 0; c < track->clipCount(); ++c) {
            const std::shared_ptr<Clip> clip = track->clip(c);
            clip->update(from, to);
        }
    }
}

bool Scheduler::isActive(std::int32_t value) const
{
    for (const auto& track : m_tracks) {
        for (std::size_t i = 0; i < track->clipCount(); ++i) {
            const auto& clip = track->clip(i);
            if (clip->value() == value && clip->isActive()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace zek::scheduler
