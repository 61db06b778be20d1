/*
 * Tracks a sight's life in flag bits, changed by the step methods around their hooks, and lets
 * input through only while the sight is fully shown and unlocked. create, load, enter and entered
 * run their hook on every call, so the caller tests the state first; leave, unload and dispose
 * ignore a sight that is not in the state they end.
 */
#include "engine/sight/Sight.h"

#include "engine/event/InputEvent.h"

namespace zek::sight {

Sight::~Sight() = default;

void Sight::dispatchEvent(std::shared_ptr<event::Event> event)
{
    if (acceptEvent(event)) {
        Component::dispatchEvent(std::move(event));
    }
}

bool Sight::canLoad() const
{
    return true;
}
bool Sight::canEnter() const
{
    return true;
}
bool Sight::canUnload() const
{
    return true;
}
bool Sight::canDispose() const
{
    return true;
}
bool Sight::skipFadeIn() const
{
    return false;
}
bool Sight::skipFadeOut() const
{
    return false;
}

bool Sight::isActive() const
{
    constexpr uint32_t required = createdFlag | loadedFlag | shownFlag;
    return m_inputLock.load() == 0 && (m_sightFlags & required) == required
        && (m_sightFlags & (enteringFlag | leavingFlag)) == 0;
}

bool Sight::acceptEvent(const std::shared_ptr<event::Event>& event) const
{
    // A null event is not an input event, so it passes even when the sight is inactive.
    return isActive() || !isInputEvent(event);
}

bool Sight::isInputEvent(const std::shared_ptr<event::Event>& event) const
{
    return dynamic_cast<const event::InputEvent*>(event.get()) != nullptr;
}

void Sight::onCreate()
{
}
void Sight::onLoad()
{
}
void Sight::onEnter()
{
}
void Sight::onEntered()
{
}
void Sight::onLeave()
{
}
void Sight::onLeft()
{
}
void Sight::onUnload()
{
}
void Sight::onDispose()
{
}

void Sight::create()
{
    m_sightFlags |= createdFlag;
    onCreate();
}

void Sight::load()
{
    m_sightFlags |= loadedFlag;
    onLoad();
}

void Sight::enter()
{
    m_sightFlags |= shownFlag | enteringFlag;
    onEnter();
}

void Sight::entered()
{
    m_sightFlags &= ~enteringFlag;
    onEntered();
}

void Sight::leave()
{
    if (!isShown()) {
        return;
    }
    m_sightFlags |= leavingFlag;
    onLeave();
}

void Sight::left()
{
    if (isLeaving()) {
        m_sightFlags &= ~leavingFlag;
        onLeft();
    }
    // Cleared after onLeft, so the hook still finds the sight shown; without an earlier leave the
    // flag goes with no hook called.
    m_sightFlags &= ~shownFlag;
}

void Sight::unload()
{
    if (!isLoaded()) {
        return;
    }
    m_sightFlags &= ~loadedFlag;
    onUnload();
}

void Sight::dispose()
{
    if (!isCreated()) {
        return;
    }
    m_sightFlags &= ~createdFlag;
    onDispose();
}

void Sight::lockInput()
{
    m_inputLock.fetch_add(1);
}

void Sight::unlockInput()
{
    int32_t current = m_inputLock.load();
    // Counts down but never below zero, so a surplus unlock cannot cancel a later lock; a failed
    // exchange reloads current and tries again.
    while (current > 0 && !m_inputLock.compare_exchange_weak(current, current - 1)) { }
}

void Sight::clearInputLock()
{
    m_inputLock.store(0);
}

bool Sight::isInputLocked() const
{
    return m_inputLock.load() != 0;
}

} // namespace zek::sight
