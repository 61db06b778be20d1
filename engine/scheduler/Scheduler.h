// A scheduler keeps tracks of clips and drives them with the frame range of each animation
// advance. Always held by a shared pointer: the clips it makes refer back to it weakly.
#pragma once

#include "engine/memory/SharedFromThis.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zek::scheduler {

class Clip;
class ClipTrack;

class Scheduler : public memory::SharedFromThis<Scheduler> {
public:
    Scheduler() = default;
    // Every clip still inside its range is told that it leaves.
    virtual ~Scheduler();

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A new clip owned by the caller, with this scheduler as its owner. A scheduler that is not
    // held by a shared pointer cannot make clips (std::bad_weak_ptr).
    virtual std::shared_ptr<Clip> createClip(std::int32_t value);

    void addTrack(std::shared_ptr<ClipTrack> track);
    std::size_t trackCount() const { return m_tracks.size(); }

    // Passes the frame positions to every clip of every track, in order.
    void update(float from, float to);
    // True when some clip with that value is inside its range.
    bool isActive(std::int32_t value) const;

private:
    std::vector<std::shared_ptr<ClipTrack>> m_tracks;
};

} // namespace zek::scheduler
