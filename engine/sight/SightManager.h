#pragma once
// Holds the current sight and changes sights through transitions. A change
// asked for while a transition runs waits as the one pending change (a later
// request replaces it) and starts once the running transition has finished.
// Its tree walks reach exactly one child: a transition abandoned by `clear`
// while it is torn down, else the running transition, else the current sight.

#include "engine/sight/Sight.h"

#include <memory>

namespace zek::sight {

class Transition;

class SightManager : public Sight {
public:
    SightManager() = default;
    ~SightManager() override;

    void update(std::shared_ptr<framework::Context> context) override;
    void forEachChild(const ChildFunction& function) override;
    // The current sight's; false without one.
    bool canLoad() const override;
    // Always: each sight filters its own input.
    bool isActive() const override;
    bool acceptEvent(const std::shared_ptr<event::Event>& event) const override;

    // Starts `transition` from the current sight to `sight`, or queues the pair
    // while a transition runs. An empty transition replaces the current sight
    // without telling either sight anything.
    void changeSight(std::shared_ptr<Sight> sight, std::shared_ptr<Transition> transition);
    bool isTransitionRunning() const;
    // Abandons the transition (running or finished but not yet dropped): its
    // sights are torn down over the next frames before anything else is updated;
    // current sight and pending change are forgotten.
    void clear();

    const std::shared_ptr<Sight>& currentSight() const { return m_currentSight; }
    const std::shared_ptr<Transition>& transition() const { return m_transition; }
    const std::shared_ptr<Transition>& outgoingTransition() const { return m_outgoingTransition; }
    const std::shared_ptr<Sight>& pendingSight() const { return m_pendingSight; }
    const std::shared_ptr<Transition>& pendingTransition() const { return m_pendingTransition; }

private:
    std::shared_ptr<Sight> m_currentSight;
    std::shared_ptr<Transition> m_transition;
    std::shared_ptr<Transition> m_outgoingTransition;
    std::shared_ptr<Sight> m_pendingSight;
    std::shared_ptr<Transition> m_pendingTransition;
};

} // namespace zek::sight
