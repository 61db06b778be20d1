#pragma once
// Carries the program from one sight to another. The base drives the sights'
// update and dispatch and knows how to tear a sight down as far as its gates
// allow; a derived transition (FadeTransition) decides the steps in onUpdate.

#include "engine/framework/Component.h"

#include <cstdint>
#include <memory>

namespace zek::sight {

class Sight;

class Transition : public framework::Component {
public:
    static constexpr uint32_t finishedFlag = 0x1;

    Transition() = default;
    ~Transition() override;

    // The from-sight's update, the to-sight's, then this transition's onUpdate,
    // so the transition sees the sights after their own step.
    void update(std::shared_ptr<framework::Context> context) override;
    // onEvent, then the from-sight's and the to-sight's dispatch (each filters
    // input for itself).
    void dispatchEvent(std::shared_ptr<event::Event> event) override;
    // Until finished.
    virtual bool isRunning() const;

    // Stores both sights (either may be empty) and tells the from-sight to leave.
    void begin(std::shared_ptr<Sight> from, std::shared_ptr<Sight> to);
    // Drives the from-sight down as far as its gates allow and drops it once it
    // is disposed; answers whether no from-sight is left.
    bool releaseFrom();
    // releaseFrom, then the same for the to-sight; answers whether no sight is left
    // to tear down (used on a transition abandoned by SightManager::clear).
    bool teardown();
    // Sets finished once no from-sight is left.
    void finish();

    const std::shared_ptr<Sight>& from() const { return m_from; }
    const std::shared_ptr<Sight>& to() const { return m_to; }
    uint32_t transitionFlags() const { return m_transitionFlags; }
    bool isFinished() const { return (m_transitionFlags & finishedFlag) != 0; }

protected:
    std::shared_ptr<Sight> m_from;
    std::shared_ptr<Sight> m_to;
    uint32_t m_transitionFlags = 0;
};

} // namespace zek::sight
