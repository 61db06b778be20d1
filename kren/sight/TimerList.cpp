/*
 * Queues callbacks in the order they were added and decides when each may run. `add` and
 * `postWhenIdle` only append; `tick` then checks each entry's elapsed time, owner or the client's
 * busy state. A released owner does not run the callback directly: the entry is rewritten as a
 * short plain timer that a later tick completes.
 */
#include "kren/sight/TimerList.h"

#include "engine/animation/AnimationManager.h"
#include "engine/cluster/ClusterObject.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"

namespace kren::sight {

namespace {

bool isAnimationFinished(zek::cluster::ClusterObject& object)
{
    return !object.hasAnimationManager() || object.getAnimationManager().animationCount() == 0;
}

} // namespace

TimerList::TimerList(std::weak_ptr<framework::Context> context)
    : m_context(std::move(context))
{
}

TimerList::~TimerList() = default;

void TimerList::add(Time delay, const std::shared_ptr<zek::cluster::ClusterObject>& owner, Callback callback)
{
    Entry entry;
    entry.callback = std::move(callback);
    entry.delay = delay;
    if (owner) {
        entry.owner = owner;
        entry.ownerAnimation = owner->currentAnimationId();
        entry.hasOwner = true;
    }
    m_entries.push_back(std::move(entry));
}

void TimerList::postWhenIdle(Callback callback)
{
    Entry entry;
    entry.callback = std::move(callback);
    entry.idleOnly = true;
    m_entries.push_back(std::move(entry));
}

bool TimerList::isClientIdle() const
{
    const std::shared_ptr<framework::Context> context = m_context.lock();
    if (!context) {
        return true;
    }
    // A client of another type fails the cast and counts as idle, like none at all.
    const auto client = std::dynamic_pointer_cast<client::Client>(context->getClient());
    return !client || !client->isBusy();
}

bool TimerList::isOwnerReleased(const Entry& entry)
{
    const std::shared_ptr<zek::cluster::ClusterObject> owner = entry.owner.lock();
    if (!owner) {
        return true;
    }
    const uint8_t flags = owner->flags();
    return isAnimationFinished(*owner) || (flags & zek::render::Renderable::hiddenFlag) != 0
        || (flags & zek::render::Renderable::visibleFlag) == 0
        || owner->currentAnimationId() != entry.ownerAnimation;
}

void TimerList::tick(Time frameTime)
{
    size_t index = 0;
    while (index < m_entries.size()) {
        Entry& entry = m_entries[index];
        bool due = false;
        if (entry.delay.amount > 0.0) {
            entry.elapsed += frameTime;
            due = entry.elapsed >= entry.delay;
        } else if (!entry.hasOwner && !entry.idleOnly) {
            // Nothing else would ever make it due.
            due = true;
        }
        if (entry.idleOnly) {
            due = isClientIdle();
        }
        if (due) {
            // The callback may add entries and reallocate the vector, so it is moved out and its
            // entry erased first; `entry` must not be used after that. The index stays, because
            // the next entry has slid into it.
            Callback callback = std::move(entry.callback);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
            if (callback) {
                callback();
            }
            continue;
        }
        // Elapsed time is kept: with a 2 s delay and an owner released after 0.5 s, the callback
        // runs at the next tick, since 0.5 already exceeds 1/60. Without a delay, elapsed starts
        // from 0 here.
        if (entry.hasOwner && isOwnerReleased(entry)) {
            entry.owner.reset();
            entry.hasOwner = false;
            entry.delay = { fallbackDelaySeconds, 1.0 };
        }
        ++index;
    }
}

} // namespace kren::sight
