/*
 * Backs the machine's 32-bit addresses with host memory and keeps its linked stack. Reads and
 * writes by address go through resolve or resolveWritable, which give a host pointer only when the
 * whole range fits one region. A failed read32, write32 or copy just returns false and leaves the
 * state alone, while push and pop end the machine themselves. Stack entries carry the previous
 * top, so a pop follows that link instead of adding a fixed size.
 */
#include "engine/vm/Vm.h"

#include "engine/vm/Address.h"
#include "engine/vm/CallFrame.h"
#include "engine/vm/Program.h"

#include <cstring>
#include <sstream>

namespace zek::vm {

namespace {

// Whether [address, address + length) lies inside [base, base + size).
bool within(std::uint32_t address, std::uint32_t length, std::uint32_t base, std::uint32_t size)
{
    if (address < base) {
        return false;
    }
    // The sum is 64-bit so that a huge length cannot wrap round and pass. With size 16, offset 12
    // and length 4 fit exactly; offset 13 gives 17 and is refused.
    const std::uint64_t offset = address - base;
    return offset + length <= size;
}

} // namespace

Vm::Vm(std::shared_ptr<const Program> image)
    : m_image(std::move(image))
    , m_globals(std::make_shared<std::vector<std::uint8_t>>(m_image ? m_image->globalSize() : 0, 0))
    , m_stack(kStackBytes, 0)
    , m_top(address::kStackBase + kStackBytes)
    , m_frame(address::kNone)
{
}

void Vm::callNative(std::uint32_t, std::uint32_t, const std::vector<std::uint32_t>&) { }

std::string Vm::idName(int id) const
{
    std::ostringstream text;
    text << id;
    return text.str();
}

const std::uint8_t* Vm::resolve(std::uint32_t address, std::uint32_t length) const
{
    if (m_image && within(address, length, address::kImageBase, m_image->size())) {
        return m_image->bytes().data() + (address - address::kImageBase);
    }
    if (within(address, length, address::kGlobalsBase, static_cast<std::uint32_t>(m_globals->size()))) {
        return m_globals->data() + (address - address::kGlobalsBase);
    }
    if (within(address, length, address::kStackBase, kStackBytes)) {
        return m_stack.data() + (address - address::kStackBase);
    }
    return nullptr;
}

// Leaves out the image, which is shared and read-only, so writes aimed at it get null.
std::uint8_t* Vm::resolveWritable(std::uint32_t address, std::uint32_t length)
{
    if (within(address, length, address::kGlobalsBase, static_cast<std::uint32_t>(m_globals->size()))) {
        return m_globals->data() + (address - address::kGlobalsBase);
    }
    if (within(address, length, address::kStackBase, kStackBytes)) {
        return m_stack.data() + (address - address::kStackBase);
    }
    return nullptr;
}

bool Vm::read32(std::uint32_t address, std::uint32_t& out) const
{
    const std::uint8_t* p = resolve(address, 4);
    if (!p) {
        return false;
    }
    // Assembled low byte first, so any alignment works: bytes 34 12 00 00 (hex) read as 0x1234.
    out = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return true;
}

bool Vm::write32(std::uint32_t address, std::uint32_t value)
{
    std::uint8_t* p = resolveWritable(address, 4);
    if (!p) {
        return false;
    }
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
    return true;
}

bool Vm::copy(std::uint32_t destination, std::uint32_t source, std::uint32_t length)
{
    // Both ranges are resolved before a byte moves, so a refused copy changes nothing; memmove
    // allows them to overlap.
    const std::uint8_t* from = resolve(source, length);
    std::uint8_t* to = resolveWritable(destination, length);
    if (!from || !to) {
        return false;
    }
    std::memmove(to, from, length);
    return true;
}

bool Vm::inStack(std::uint32_t address, std::uint32_t length)
{
    return within(address, length, address::kStackBase, kStackBytes);
}

std::uint32_t Vm::stackWord(std::uint32_t address) const
{
    std::uint32_t value = 0;
    std::memcpy(&value, m_stack.data() + (address - address::kStackBase), 4);
    return value;
}

void Vm::setStackWord(std::uint32_t address, std::uint32_t value)
{
    std::memcpy(m_stack.data() + (address - address::kStackBase), &value, 4);
}

// With a frame current, its record is the ceiling for pops; without one, the end of the stack is.
std::uint32_t Vm::popLimit() const
{
    return m_frame != address::kNone ? m_frame : address::kStackBase + kStackBytes;
}

bool Vm::push(std::uint32_t value)
{
    if (m_top - address::kStackBase < 8) {
        endWithFault(Fault::StackOverflow);
        return false;
    }
    // The value goes in the low word and the old top above it. A first push moves the top from
    // offset 16384 to 16376 and stores the address of 16384 as the link.
    const std::uint32_t previous = m_top;
    m_top -= 8;
    setStackWord(m_top, value);
    setStackWord(m_top + 4, previous);
    return true;
}

bool Vm::popFrom(std::uint32_t& top, std::uint32_t limit, std::uint32_t& value) const
{
    // The order matters: limit is known to be no lower than top before the unsigned subtraction,
    // which would otherwise wrap.
    if (top < address::kStackBase || limit < top || limit - top < 8) {
        return false;
    }
    const std::uint32_t previous = stackWord(top + 4);
    // The stored top must move up and stay below the limit; a script may have overwritten it.
    if (previous <= top || previous > limit) {
        return false;
    }
    // A link equal to the limit is accepted, as popping the last entry lands there. Top and value
    // change only on success.
    value = stackWord(top);
    top = previous;
    return true;
}

bool Vm::pop(std::uint32_t& value)
{
    if (!popFrom(m_top, popLimit(), value)) {
        endWithFault(Fault::StackUnderflow);
        return false;
    }
    return true;
}

void Vm::endWithFault(Fault fault)
{
    if (m_fault == Fault::None) {
        m_fault = fault;
    }
    m_state = kEnded;
}

} // namespace zek::vm
