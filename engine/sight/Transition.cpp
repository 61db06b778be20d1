/*
 * Drives a pair of sights through a change and takes them down at its end. begin starts the
 * from-sight leaving, update and dispatchEvent serve both sights, and finish or teardown calls
 * releaseFrom, which can be repeated after a gate has refused.
 */
#include "engine/sight/Transition.h"

#include "engine/event/Event.h"
#include "engine/sight/Sight.h"

namespace zek::sight {

Transition::~Transition() = default;

void Transition::update(std::shared_ptr<framework::Context> context)
{
    // Copies: a sight's own update may lead to this transition letting go of it.
    const auto from = m_from;
    const auto to = m_to;
    if (from) {
        from->update(context);
    }
    if (to) {
        to->update(context);
    }
    onUpdate(std::move(context));
}

void Transition::dispatchEvent(std::shared_ptr<event::Event> event)
{
    onEvent(event);
    const auto from = m_from;
    const auto to = m_to;
    if (from) {
        from->dispatchEvent(event);
    }
    if (to) {
        to->dispatchEvent(event);
    }
}

bool Transition::isRunning() const
{
    return !isFinished();
}

void Transition::begin(std::shared_ptr<Sight> from, std::shared_ptr<Sight> to)
{
    m_from = std::move(from);
    m_to = std::move(to);
    if (m_from) {
        m_from->leave();
    }
}

bool Transition::releaseFrom()
{
    if (!m_from) {
        return true;
    }
    Sight& from = *m_from;
    if (from.isCreated()) {
        if (from.isLoaded()) {
            if (from.isShown()) {
                // left runs its hook only while the leaving flag is set, so leave goes first for a
                // sight not yet leaving.
                if (!from.isLeaving()) {
                    from.leave();
                }
                from.left();
            }
            if (from.canUnload()) {
                from.unload();
            }
        }
        if (from.canDispose()) {
            from.dispose();
        }
        // A gate refused: the flags keep the progress, so the next call resumes at that step.
        if (from.isCreated()) {
            return false;
        }
    }
    m_from.reset();
    return true;
}

bool Transition::teardown()
{
    if (!releaseFrom()) {
        return false;
    }
    if (m_to) {
        // Moving the to-sight into m_from lets releaseFrom serve it too, and a refused teardown
        // resumes there on the next call.
        m_from = std::move(m_to);
        m_to.reset();
        return releaseFrom();
    }
    return true;
}

void Transition::finish()
{
    if (releaseFrom()) {
        m_transitionFlags |= finishedFlag;
    }
}

} // namespace zek::sight
