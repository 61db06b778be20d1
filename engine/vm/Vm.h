// The stack machine's memory and state: the image it runs, a global area and a stack memory,
// all reached through checked 32-bit addresses (engine/vm/Address.h). Any access outside these,
// a stack overflow or underflow ends the machine (state ended) and records why.
#pragma once

#include "engine/memory/SharedFromThis.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zek::vm {

class Program;

class Vm : public memory::SharedFromThis<Vm> {
public:
    enum State : std::int32_t {
        kNotStarted = 0,
        kRunning = 1,
        kYielded = 2, // stopped for this run; resumes on the next
        kEnded = 3,
    };

    // Why a machine ended other than by its own script.
    enum class Fault {
        None,
        BadAddress,     // a read or write outside the regions, or a write into the image
        StackOverflow,  // pushes, locals or frames beyond the stack memory
        StackUnderflow, // a pop with nothing pushed in the current frame, or a short return
        DivideByZero,
        BadCode,        // a code word outside the image, a bad record or a bad operand
        BadFrame,       // a call frame record overwritten with impossible links
        RunLimit,       // a single run executed more instructions than a run may
    };

    static constexpr std::uint32_t kStackCells = 4096;
    static constexpr std::uint32_t kStackBytes = kStackCells * 4;

    explicit Vm(std::shared_ptr<const Program> image);
    virtual ~Vm() = default;

    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // Called before each instruction; nothing in the engine's classes.
    virtual void step() { }
    // A native call of the script; nothing here.
    virtual void callNative(std::uint32_t module, std::uint32_t function, const std::vector<std::uint32_t>& args);
    // The decimal digits of the id.
    virtual std::string idName(int id) const;

    std::int32_t state() const { return m_state; }
    Fault fault() const { return m_fault; }
    std::uint32_t stackTop() const { return m_top; }
    std::uint32_t currentFrame() const { return m_frame; }
    const std::vector<std::uint8_t>& globals() const { return *m_globals; }
    const std::shared_ptr<const Program>& image() const { return m_image; }

    // Checked memory access through machine addresses. Reads reach every region; writes reach
    // the global area and the stack memory only.
    bool read32(std::uint32_t address, std::uint32_t& out) const;
    bool write32(std::uint32_t address, std::uint32_t value);
    bool copy(std::uint32_t destination, std::uint32_t source, std::uint32_t length);

protected:
    // Push and pop of 8-byte stack entries (value, previous top). A pop never reaches into the
    // current call frame record or above it.
    bool push(std::uint32_t value);
    bool pop(std::uint32_t& value);
    // A pop from a working copy of the top bounded by limit (the caller's frame or the end).
    bool popFrom(std::uint32_t& top, std::uint32_t limit, std::uint32_t& value) const;
    std::uint32_t popLimit() const;

    // Ends the machine because of a fault; the first fault is the one kept.
    void endWithFault(Fault fault);

    // Raw access to stack memory for addresses already known to be inside it.
    std::uint32_t stackWord(std::uint32_t address) const;
    void setStackWord(std::uint32_t address, std::uint32_t value);
    static bool inStack(std::uint32_t address, std::uint32_t length);

    std::shared_ptr<const Program> m_image;                // shared, read-only
    std::shared_ptr<std::vector<std::uint8_t>> m_globals;  // G bytes, zero-filled
    std::vector<std::uint8_t> m_stack;                     // kStackBytes, zero-filled
    std::uint32_t m_top;                                   // moves down from the end
    std::int32_t m_state = kNotStarted;
    std::uint32_t m_frame;                                 // current CallFrame record, or none
    Fault m_fault = Fault::None;

private:
    // The host bytes behind [address, address + length), or null when they are not all in one
    // region (or, for a write, in a writable one).
    const std::uint8_t* resolve(std::uint32_t address, std::uint32_t length) const;
    std::uint8_t* resolveWritable(std::uint32_t address, std::uint32_t length);
};

} // namespace zek::vm
