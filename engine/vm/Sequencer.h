// One running script: the interpreter over the machine of Vm, with call frames, natives and
// yields. Made by a SequencerManager, which it refers back to without owning it.
#pragma once

#include "engine/vm/Vm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zek::vm {

class SequencerManager;

class Sequencer : public Vm {
public:
    static constexpr std::uint32_t kCancelled = 1u << 0;
    // A run that executes this many instructions without yielding or ending is a runaway script
    // (it would otherwise hold the frame thread forever); the sequencer is ended.
    static constexpr std::uint32_t kRunLimit = 1u << 20;

    // Built-in natives of module 0.
    static constexpr std::uint32_t kNativeStart = 0x4a8b3834;
    static constexpr std::uint32_t kNativeIsExecuting = 0x653888b8;

    // Starts the function at once (state running), or leaves the sequencer not started when the
    // image has no such function or the function cannot be entered.
    Sequencer(std::shared_ptr<const Program> image, std::uint32_t functionId, SequencerManager* manager);

    bool start(std::uint32_t functionId);
    // Executes until the script yields (state running again afterwards, so the next run resumes
    // after the yield) or ends.
    void run();

    bool isRunning() const { return m_state == kRunning; }
    // True when some frame of the call chain belongs to the function with that id.
    bool isExecuting(std::uint32_t functionId) const;

    void cancel() { m_flags |= kCancelled; }
    bool isCancelled() const { return (m_flags & kCancelled) != 0; }
    std::uint32_t mask() const { return m_mask; }
    void setMask(std::uint32_t mask) { m_mask = mask; }

    // The owning manager, or null once it is gone.
    SequencerManager* manager() const { return m_manager; }
    void detachManager() { m_manager = nullptr; }

    void callNative(std::uint32_t module, std::uint32_t function, const std::vector<std::uint32_t>& args) override;
    std::string idName(int id) const override;

protected:
    // Lays the locals, arguments and a call frame on the stack and makes it current; the fault
    // that prevents it otherwise, with the stack left as it was.
    Fault enterFunction(std::uint32_t record);
    // Pushes a native's result.
    bool pushResult(std::uint32_t value) { return push(value); }

private:
    bool readCodeWord(std::uint32_t& word);
    void execute(std::uint32_t word);
    void jumpTo(std::uint32_t offset);
    void returnFromFunction();
    void nativeCall(std::int32_t argumentCount);
    std::uint32_t localAddress(std::int32_t cell) const;
    bool blockAddress(std::int32_t cell, std::uint32_t& address);
    bool globalAddress(std::int32_t offset, std::uint32_t& address);

    SequencerManager* m_manager;    // owner; not owned, cleared when it goes away
    std::uint32_t m_mask = 0xFFFFFFFFu;
    std::uint32_t m_flags = 0;      // kCancelled
    bool m_inRun = false;           // a native must not run this sequencer again from inside
};

} // namespace zek::vm
