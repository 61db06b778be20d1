// A clip: an item over a range of animation frames [start, end) that is told when the playing
// position enters the range, moves within it and leaves it. The engine's hooks do nothing; game
// classes derive clips and override them.
#pragma once

#include <cstdint>
#include <memory>

namespace zek::scheduler {

class Scheduler;

class Clip {
public:
    static constexpr std::uint32_t kActive = 1u << 0;

    Clip(std::weak_ptr<Scheduler> owner, std::int32_t value);
    virtual ~Clip() = default;

    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // Answers false in the engine; kept as a customisation point for game clips.
    virtual bool query() const { return false; }
    virtual void onEnter() { }
    virtual void onUpdate(float /*from*/, float /*to*/) { }
    virtual void onLeave() { }

    // Drives the clip with the frame range [from, to] that one animation advance covered.
    void update(float from, float to);
    // Leaves the range at once when active (used when the scheduler goes away).
    void forceLeave();

    // The engine has no other way to place a clip; start <= end is the caller's business.
    void setRange(std::int32_t start, std::int32_t end);

    std::shared_ptr<Scheduler> owner() const { return m_owner.lock(); }
    std::int32_t value() const { return m_value; }
    std::int32_t start() const { return m_start; }
    std::int32_t end() const { return m_end; }
    bool isActive() const { return (m_flags & kActive) != 0; }

    // A position as a whole frame: rounded to thousandths first, then truncated toward zero,
    // so 4.9996 counts as frame 5 and 4.9994 as frame 4.
    static std::int32_t wholeFrame(float position);

private:
    std::weak_ptr<Scheduler> m_owner; // the scheduler that made the clip; never owning
    std::int32_t m_value;             // the clip's key, compared by the signal query
    std::int32_t m_start = 0;         // first frame of the range
    std::int32_t m_end = 0;           // end frame of the range, exclusive
    std::uint32_t m_flags = 0;        // kActive while the position is inside the range
};

} // namespace zek::scheduler
