#pragma once
// A scene's list of delayed callbacks, ticked once per frame with the frame time. An entry runs once:
// after its delay, once the cluster object it waits for has finished the clip it was playing when the
// entry was added, or once the central client is no longer busy. A scene keeps two: the blocking list,
// which refuses the scene's input while it holds an entry, and a plain one.
//
// An owner that goes away, is hidden or starts another clip turns its entry into a 1/60 s timer, so the
// callback still runs. A plain entry without delay (or with a delay of 0) runs at the next tick. There
// is no cancel: the entries of a destroyed list are dropped without running.
//
// Callbacks may add entries (a timed one added during a tick gets that tick's time at once) or touch
// the list in any way while it is ticked; the walk goes by position and re-reads the list after each
// callback. Whoever ticks the list keeps it alive for the duration of the tick.
//
// Threads: the frame thread only.

#include "engine/util/Duration.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}

namespace kren::framework {
class Context;
}

namespace kren::sight {

class TimerList {
public:
    using Callback = std::function<void()>;
    using Time = zek::util::Duration;

    // The delay an owner entry falls back to when its owner is released: 1/60 s, as a single-precision
    // value widened to double.
    static constexpr double fallbackDelaySeconds = static_cast<double>(1.0f / 60.0f);

    // The context is used to reach the client for the idle entries.
    explicit TimerList(std::weak_ptr<framework::Context> context);
    ~TimerList();
    TimerList(const TimerList&) = delete;
    TimerList& operator=(const TimerList&) = delete;

    // Appends an entry; with an owner it waits for the owner's current clip as well.
    void add(Time delay, const std::shared_ptr<zek::cluster::ClusterObject>& owner, Callback callback);
    // Usually (seconds, 1.0).
    void addTimer(Time delay, Callback callback) { add(delay, nullptr, std::move(callback)); }
    // Runs once `owner` has finished the clip it plays now. An empty owner runs at the next tick.
    void addAfterAnimation(const std::shared_ptr<zek::cluster::ClusterObject>& owner, Callback callback)
    {
        add({ 0.0, 1.0 }, owner, std::move(callback));
    }
    // Runs at the first tick at which the client is not busy (at once without a client).
    void postWhenIdle(Callback callback);

    bool hasPending() const { return !m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

    void tick(Time frameTime);

private:
    struct Entry {
        Callback callback;
        Time delay { 0.0, 1.0 };
        Time elapsed { 0.0, 1.0 };
        std::weak_ptr<zek::cluster::ClusterObject> owner;
        uint32_t ownerAnimation = 0;
        bool hasOwner = false;
        bool idleOnly = false;
    };

    bool isClientIdle() const;
    // True when the owner no longer holds the entry back.
    static bool isOwnerReleased(const Entry& entry);

    std::weak_ptr<framework::Context> m_context;
    std::vector<Entry> m_entries;
};

} // namespace kren::sight
