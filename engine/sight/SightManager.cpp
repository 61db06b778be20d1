/*
 * Advances sight changes frame by frame. changeSight either hands both sights to a transition's
 * begin or parks the pair, and update later drops the finished transition and starts the parked
 * one. clear moves the transition aside, and update then asks it to tear down each frame until it
 * answers that no sight is left.
 */
#include "engine/sight/SightManager.h"

#include "engine/sight/Transition.h"

namespace zek::sight {

SightManager::~SightManager() = default;

void SightManager::update(std::shared_ptr<framework::Context> context)
{
    if (m_outgoingTransition && m_outgoingTransition->teardown()) {
        m_outgoingTransition.reset();
    }
    Component::update(context);
    // Dropped before the pending check below, so a queued change can start in the very frame that
    // finds the old transition finished.
    if (m_transition && m_transition->isFinished()) {
        m_transition.reset();
    }
    if (!m_transition && (m_pendingSight || m_pendingTransition)) {
        auto sight = std::move(m_pendingSight);
        auto transition = std::move(m_pendingTransition);
        m_pendingSight.reset();
        m_pendingTransition.reset();
        if (sight && transition) {
            changeSight(std::move(sight), std::move(transition));
        }
    }
}

void SightManager::forEachChild(const ChildFunction& function)
{
    // A copy keeps the child alive while its walk changes the manager's fields.
    std::shared_ptr<framework::Component> child;
    if (m_outgoingTransition) {
        child = m_outgoingTransition;
    } else if (m_transition) {
        child = m_transition;
    } else {
        child = m_currentSight;
    }
    if (child) {
        function(*child);
    }
}

bool SightManager::canLoad() const
{
    return m_currentSight && m_currentSight->canLoad();
}

bool SightManager::isActive() const
{
    return true;
}

bool SightManager::acceptEvent(const std::shared_ptr<event::Event>&) const
{
    return true;
}

void SightManager::changeSight(std::shared_ptr<Sight> sight, std::shared_ptr<Transition> transition)
{
    if (m_transition && m_transition->isRunning()) {
        m_pendingSight = std::move(sight);
        m_pendingTransition = std::move(transition);
        return;
    }
    if (transition) {
        // begin comes before the moves below: it needs the old current sight, and both arguments
        // still filled.
        transition->begin(m_currentSight, sight);
    }
    m_currentSight = std::move(sight);
    m_transition = std::move(transition);
}

bool SightManager::isTransitionRunning() const
{
    return m_transition && m_transition->isRunning();
}

void SightManager::clear()
{
    if (!m_transition) {
        return;
    }
    m_outgoingTransition = std::move(m_transition);
    m_transition.reset();
    // begin gave the transition this same sight, so letting go here leaves its teardown to
    // m_outgoingTransition.
    m_currentSight.reset();
    m_pendingSight.reset();
    m_pendingTransition.reset();
}

} // namespace zek::sight
