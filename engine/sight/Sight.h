#pragma once
// One screen of the program: a component subtree with a lifecycle of flags and
// hooks (create, load, enter, entered, leave, left, unload, dispose), gates
// that a transition asks before each step, and an input filter that refuses
// input events while the sight is not fully on screen or input is locked.
//
// Gates (can*, skip*, isActive, acceptEvent, isInputEvent) are side-effect-free
// queries; transitions may ask them any number of times per frame.

#include "engine/framework/ComponentNode.h"

#include <atomic>
#include <cstdint>

namespace zek::sight {

class Sight : public framework::ComponentNode {
public:
    static constexpr uint32_t createdFlag = 0x1;
    static constexpr uint32_t loadedFlag = 0x2;
    static constexpr uint32_t shownFlag = 0x4;
    static constexpr uint32_t enteringFlag = 0x8;
    static constexpr uint32_t leavingFlag = 0x10;

    Sight() = default;
    ~Sight() override;

    // Passes the event down only when acceptEvent says yes.
    void dispatchEvent(std::shared_ptr<event::Event> event) override;

    virtual bool canLoad() const;
    virtual bool canEnter() const;
    virtual bool canUnload() const;
    virtual bool canDispose() const;
    virtual bool skipFadeIn() const;
    virtual bool skipFadeOut() const;
    // Fully on screen and unlocked: created, loaded, shown, neither entering nor
    // leaving, no input lock.
    virtual bool isActive() const;
    // Non-input events always; input events only while active.
    virtual bool acceptEvent(const std::shared_ptr<event::Event>& event) const;
    virtual bool isInputEvent(const std::shared_ptr<event::Event>& event) const;

    virtual void onCreate();
    virtual void onLoad();
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeave();
    virtual void onLeft();
    virtual void onUnload();
    virtual void onDispose();

    // Lifecycle steps: each changes the flags and calls its hook.
    void create();
    void load();
    void enter();
    void entered();
    // Only when shown.
    void leave();
    // onLeft only when leaving; shown is cleared either way.
    void left();
    // Only when loaded.
    void unload();
    // Only when created.
    void dispose();

    uint32_t sightFlags() const { return m_sightFlags; }
    bool isCreated() const { return (m_sightFlags & createdFlag) != 0; }
    bool isLoaded() const { return (m_sightFlags & loadedFlag) != 0; }
    bool isShown() const { return (m_sightFlags & shownFlag) != 0; }
    bool isEntering() const { return (m_sightFlags & enteringFlag) != 0; }
    bool isLeaving() const { return (m_sightFlags & leavingFlag) != 0; }

    // Input locks nest; any thread may take or release one.
    void lockInput();
    // Never below 0.
    void unlockInput();
    void clearInputLock();
    bool isInputLocked() const;
    int32_t inputLockCount() const { return m_inputLock.load(); }

private:
    std::atomic<int32_t> m_inputLock { 0 };
    uint32_t m_sightFlags = 0;
};

} // namespace zek::sight
