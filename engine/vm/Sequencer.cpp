/*
 * Interprets the code words of one image, using a stack that grows down through checked memory.
 * start enters a function; run then fetches a word at a time and hands it to execute until the
 * script yields, ends, faults or uses up its budget. Call frames lie in the same stack memory as
 * operands and locals, so m_frame and m_top must move together on call and return. The read
 * position is kept in the frame, which lets a yielded script carry on where it stopped.
 */
#include "engine/vm/Sequencer.h"

#include "engine/vm/Address.h"
#include "engine/vm/CallFrame.h"
#include "engine/vm/Program.h"
#include "engine/vm/SequencerManager.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zek::vm {

namespace {

constexpr std::uint32_t kStackEnd = address::kStackBase + Vm::kStackBytes;

std::int32_t asInt(std::uint32_t cell) { return static_cast<std::int32_t>(cell); }
std::uint32_t asCell(std::int32_t value) { return static_cast<std::uint32_t>(value); }
float asFloat(std::uint32_t cell) { return std::bit_cast<float>(cell); }
std::uint32_t floatCell(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t flag(bool value) { return value ? 1u : 0u; }

// Truncates toward zero; NaN gives 0 and values beyond the integer range saturate.
std::int32_t truncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Casting a float outside the integer range is undefined in C++, so both ends are caught
    // first; exactly -2147483648 fits and passes to the cast.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

Sequencer::Sequencer(std::shared_ptr<const Program> image, std::uint32_t functionId, SequencerManager* manager)
    : Vm(std::move(image))
    , m_manager(manager)
{
    start(functionId);
}

bool Sequencer::start(std::uint32_t functionId)
{
    if (!m_image) {
        return false;
    }
    const auto record = m_image->findFunction(functionId);
    if (!record || enterFunction(Program::pointerAt(*record)) != Fault::None) {
        return false;
    }
    m_state = kRunning;
    return true;
}

// Builds the callee's area below the current top, locals first, then the frame record. Faults are
// returned, so start can simply answer false while opcode 51 ends the script.
Vm::Fault Sequencer::enterFunction(std::uint32_t record)
{
    const std::uint32_t offset = record - address::kImageBase;
    std::uint32_t localsSize = 0;
    std::uint32_t localsAlign = 0;
    std::uint16_t argumentCount = 0;
    // The short-circuit order matters: the earlier reads prove that offset lies inside the image,
    // so the last subtraction cannot wrap.
    if (record < address::kImageBase || !m_image->read32(offset + Program::kRecordLocalsSize, localsSize)
        || !m_image->read32(offset + Program::kRecordLocalsAlign, localsAlign)
        || !m_image->read16(offset + Program::kRecordArgCount, argumentCount)
        || m_image->size() - offset < Program::kRecordCode) {
        return Fault::BadCode;
    }

    // working loses only the arguments and becomes the caller's saved top, while top moves down
    // past locals and frame.
    std::uint32_t working = m_top;
    std::uint32_t top = m_top;
    std::uint32_t localsBase = address::kNone;
    if (localsSize != 0) {
        if (localsSize > top - address::kStackBase) {
            return Fault::StackOverflow;
        }
        top -= localsSize;
        if (localsAlign != 0) {
            // Rounds down to the alignment: from top 0x30000100, 10 bytes aligned to 8 give
            // 0x300000F6, then 0x300000F0, and the frame lands at 0x300000DC.
            top -= top % localsAlign;
        }
        if (top < address::kStackBase) {
            return Fault::StackOverflow;
        }
        localsBase = top;
    }
    if (top - address::kStackBase < frame::kSize) {
        return Fault::StackOverflow;
    }

    // Arguments are taken from the working copy, last pushed into the highest local; the
    // argument cells stay in memory above the locals. Collect first so a failure leaves the
    // stack untouched.
    std::vector<std::uint32_t> arguments(argumentCount);
    for (std::size_t i = argumentCount; i-- > 0;) {
        if (!popFrom(working, popLimit(), arguments[i])) {
            return Fault::StackUnderflow;
        }
    }
    // Checks each target before the first write; a function with arguments but no locals area is
    // refused.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::uint32_t cell = localsBase + static_cast<std::uint32_t>(4 * i);
        if (localsBase == address::kNone || !inStack(cell, 4)) {
            return Fault::BadAddress;
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        setStackWord(localsBase + static_cast<std::uint32_t>(4 * i), arguments[i]);
    }

    top -= frame::kSize;
    setStackWord(top + frame::kFunction, record);
    setStackWord(top + frame::kLocalsBase, localsBase);
    setStackWord(top + frame::kSavedTop, working);
    setStackWord(top + frame::kPreviousFrame, m_frame);
    setStackWord(top + frame::kCursor, record + Program::kRecordCode);
    m_top = top;
    m_frame = top;
    return Fault::None;
}

bool Sequencer::isExecuting(std::uint32_t functionId) const
{
    std::uint32_t current = m_frame;
    // Links only move up the stack, so the walk ends even over an overwritten frame.
    while (current != address::kNone && inStack(current, frame::kSize)) {
        const std::uint32_t record = stackWord(current + frame::kFunction);
        std::uint32_t id = 0;
        if (record >= address::kImageBase && m_image->read32(record - address::kImageBase, id)
            && id == functionId) {
            return true;
        }
        const std::uint32_t previous = stackWord(current + frame::kPreviousFrame);
        if (previous != address::kNone && previous <= current) {
            return false;
        }
        current = previous;
    }
    return false;
}

bool Sequencer::readCodeWord(std::uint32_t& word)
{
    const std::uint32_t cursor = stackWord(m_frame + frame::kCursor);
    if (cursor < address::kImageBase || !m_image->read32(cursor - address::kImageBase, word)) {
        endWithFault(Fault::BadCode);
        return false;
    }
    // Moved on before the word is executed, so a jump can simply overwrite the cursor and a call
    // leaves the caller already pointing at the word to resume with.
    setStackWord(m_frame + frame::kCursor, cursor + 4);
    return true;
}

void Sequencer::run()
{
    // Turns away a run called from within this one, which would otherwise execute words in the
    // middle of another.
    if (m_inRun || m_frame == address::kNone) {
        return;
    }
    m_inRun = true;
    std::uint32_t budget = kRunLimit;
    while (m_state == kRunning) {
        // Tested before it is lowered, so a run executes up to kRunLimit words before the fault;
        // operand words are not counted.
        if (budget-- == 0) {
            endWithFault(Fault::RunLimit);
            break;
        }
        step();
        std::uint32_t word = 0;
        if (!readCodeWord(word)) {
            break;
        }
        execute(word);
    }
    // A yield lasts only for this run; the next one resumes at the frame's cursor, while an ended
    // state stays.
    if (m_state == kYielded) {
        m_state = kRunning;
    }
    m_inRun = false;
}

void Sequencer::jumpTo(std::uint32_t offset)
{
    // Checked when the next word is read: a target outside the image ends the sequencer there.
    setStackWord(m_frame + frame::kCursor, Program::pointerAt(offset));
}

// Works in wrapping unsigned arithmetic, so negative cells go below the base: cell 2 is base + 8
// and cell -1 is base - 4.
std::uint32_t Sequencer::localAddress(std::int32_t cell) const
{
    // Unchecked here: a local outside the machine's memory faults when it is accessed.
    return stackWord(m_frame + frame::kLocalsBase) + asCell(cell) * 4u;
}

// Local cell 0 holds the block's address, and the operand picks a 4-byte cell within it. Only the
// read of local 0 is checked; the resulting address is not.
bool Sequencer::blockAddress(std::int32_t cell, std::uint32_t& address)
{
    std::uint32_t block = 0;
    if (!read32(localAddress(0), block)) {
        endWithFault(Fault::BadAddress);
        return false;
    }
    address = block + asCell(cell) * 4u;
    return true;
}

bool Sequencer::globalAddress(std::int32_t offset, std::uint32_t& address)
{
    // The offset counts bytes, unlike the cell numbers of locals. In a 16-byte area, 12 passes
    // because 12 + 4 is 16, and 13 fails.
    if (offset < 0 || static_cast<std::uint64_t>(offset) + 4 > globals().size()) {
        endWithFault(Fault::BadAddress);
        return false;
    }
    address = address::kGlobalsBase + static_cast<std::uint32_t>(offset);
    return true;
}

void Sequencer::returnFromFunction()
{
    const std::uint32_t record = stackWord(m_frame + frame::kFunction);
    std::uint16_t resultCount = 0;
    if (record < address::kImageBase
        || !m_image->read16(record - address::kImageBase + Program::kRecordResultCount, resultCount)) {
        endWithFault(Fault::BadCode);
        return;
    }
    // Results are taken off before the frame is dropped, because resetting m_top would lose them;
    // they are held here and then pushed onto the caller's stack.
    std::vector<std::uint32_t> results(resultCount);
    for (std::size_t i = resultCount; i-- > 0;) {
        if (!pop(results[i])) {
            return; // a short return
        }
    }
    const std::uint32_t savedTop = stackWord(m_frame + frame::kSavedTop);
    const std::uint32_t previous = stackWord(m_frame + frame::kPreviousFrame);
    // The stack grows down, so a valid saved top is above this record and the caller's frame is at
    // or above that saved top. Scripts can overwrite both links, hence the test before either is
    // used.
    if (savedTop < m_frame + frame::kSize || savedTop > kStackEnd
        || (previous != address::kNone && (previous < savedTop || !inStack(previous, frame::kSize)))) {
        endWithFault(Fault::BadFrame);
        return;
    }
    m_top = savedTop;
    m_frame = previous;
    if (previous == address::kNone) {
        m_state = kEnded;
        return;
    }
    for (std::uint32_t value : results) {
        if (!push(value)) {
            return;
        }
    }
}

void Sequencer::nativeCall(std::int32_t argumentCount)
{
    if (argumentCount < 0) {
        endWithFault(Fault::BadCode);
        return;
    }
    std::vector<std::uint32_t> arguments(static_cast<std::size_t>(argumentCount));
    for (std::size_t i = arguments.size(); i-- > 0;) {
        if (!pop(arguments[i])) {
            return;
        }
    }
    std::uint32_t module = 0;
    std::uint32_t function = 0;
    if (!readCodeWord(module) || !readCodeWord(function)) {
        return;
    }
    callNative(module, function, arguments);
}

void Sequencer::callNative(std::uint32_t module, std::uint32_t function, const std::vector<std::uint32_t>& args)
{
    // Of these two calls only the query pushes an answer, 1 or 0. Without a manager or an argument
    // they go to Vm like the others.
    if (module == 0 && !args.empty() && m_manager) {
        if (function == kNativeStart) {
            m_manager->start(args[0]);
            return;
        }
        if (function == kNativeIsExecuting) {
            push(flag(m_manager->isExecuting(args[0])));
            return;
        }
    }
    Vm::callNative(module, function, args);
}

std::string Sequencer::idName(int id) const
{
    return m_manager ? m_manager->idName(id) : Vm::idName(id);
}

void Sequencer::execute(std::uint32_t word)
{
    // The low half is the opcode, the high half a signed operand: 0xFFFF0005 is opcode 5 with
    // operand -1.
    const auto opcode = static_cast<std::uint16_t>(word & 0xFFFFu);
    const auto operand = static_cast<std::int32_t>(static_cast<std::int16_t>(word >> 16));

    std::uint32_t a = 0; // left operand or single operand
    std::uint32_t b = 0; // right operand
    std::uint32_t address = 0;
    // The right operand was pushed last and comes off first: pushing 7, then 2, makes opcode 13
    // give 7 - 2 = 5.
    const auto binary = [&]() { return pop(b) && pop(a); };
    const auto unary = [&]() { return pop(a); };

    switch (opcode) {
    case 1:
        m_state = kYielded;
        break;
    case 2:
        push(asCell(operand));
        break;
    case 3:
    case 4:
        if (readCodeWord(a)) {
            push(a);
        }
        break;
    case 5:
        if (!read32(localAddress(operand), a)) {
            endWithFault(Fault::BadAddress);
            break;
        }
        push(a);
        break;
    case 6:
        if (globalAddress(operand, address) && read32(address, a)) {
            push(a);
        }
        break;
    case 7:
        if (!blockAddress(operand, address)) {
            break;
        }
        if (!read32(address, a)) {
            endWithFault(Fault::BadAddress);
            break;
        }
        push(a);
        break;
    case 8:
        push(localAddress(operand));
        break;
    case 9:
        if (globalAddress(operand, address)) {
            push(address);
        }
        break;
    case 10:
        if (blockAddress(operand, address)) {
            push(address);
        }
        break;
    case 11:
        if (binary()) {
            // Unsigned arithmetic wraps, with the same bits as two's complement; overflow in
            // signed C++ arithmetic would be undefined.
            push(a + b);
        }
        break;
    case 12:
        if (binary()) {
            push(floatCell(asFloat(a) + asFloat(b)));
        }
        break;
    case 13:
        if (binary()) {
            push(a - b);
        }
        break;
    case 14:
        if (binary()) {
            push(floatCell(asFloat(a) - asFloat(b)));
        }
        break;
    case 15:
        if (binary()) {
            push(a * b);
        }
        break;
    case 16:
        if (binary()) {
            push(floatCell(asFloat(a) * asFloat(b)));
        }
        break;
    case 17:
        if (!binary()) {
            break;
        }
        if (b == 0) {
            endWithFault(Fault::DivideByZero);
            break;
        }
        // The one quotient that does not fit wraps, as the hardware's would.
        if (asInt(a) == std::numeric_limits<std::int32_t>::min() && asInt(b) == -1) {
            push(a);
            break;
        }
        push(asCell(asInt(a) / asInt(b)));
        break;
    case 18:
        if (binary()) {
            push(floatCell(asFloat(a) / asFloat(b)));
        }
        break;
    case 21:
        if (binary()) {
            push(flag(a != 0 && b != 0));
        }
        break;
    case 22:
        if (binary()) {
            push(a & b);
        }
        break;
    case 23:
        if (binary()) {
            push(flag(a != 0 || b != 0));
        }
        break;
    case 24:
        if (binary()) {
            push(a | b);
        }
        break;
    case 25:
        if (binary()) {
            push(flag((a != 0) != (b != 0)));
        }
        break;
    case 26:
        if (binary()) {
            push(a ^ b);
        }
        break;
    case 27:
        if (unary()) {
            push(0u - a);
        }
        break;
    case 28:
        if (unary()) {
            push(a ^ 0x8000'0000u);
        }
        break;
    case 29:
        if (unary()) {
            push(flag(a == 0));
        }
        break;
    case 30:
        if (unary()) {
            push(~a);
        }
        break;
    case 31:
        if (unary()) {
            push(asInt(a) < 0 ? 0u - a : a);
        }
        break;
    case 32:
        if (unary()) {
            push(a & 0x7FFF'FFFFu);
        }
        break;
    case 33:
        if (binary()) {
            // The difference serves as a comparison for opcodes 37 to 42: 3 and 5 give -2, and
            // opcode 41 turns that into 1.
            push(a - b);
        }
        break;
    case 34:
        if (binary()) {
            const float d = asFloat(a) - asFloat(b);
            // Reduced to 1, 0 or -1 so that the integer tests that follow also work for floats;
            // NaN fails both comparisons and gives 0.
            push(d > 0.0f ? 1u : (d < 0.0f ? asCell(-1) : 0u));
        }
        break;
    case 35:
        if (unary()) {
            push(floatCell(static_cast<float>(asInt(a))));
        }
        break;
    case 36:
        if (unary()) {
            push(asCell(truncateToInt(asFloat(a))));
        }
        break;
    case 37:
        if (unary()) {
            push(flag(a == 0));
        }
        break;
    case 38:
        if (unary()) {
            push(flag(a != 0));
        }
        break;
    case 39:
        if (unary()) {
            push(flag(asInt(a) <= 0));
        }
        break;
    case 40:
        if (unary()) {
            push(flag(asInt(a) >= 0));
        }
        break;
    case 41:
        if (unary()) {
            push(flag(asInt(a) < 0));
        }
        break;
    case 42:
        if (unary()) {
            push(flag(asInt(a) > 0));
        }
        break;
    case 43:
        // Top: value or source address; below: destination address.
        if (!binary()) {
            break;
        }
        // With operand 0 the top cell itself is stored; otherwise it is a source address and the
        // operand is the size to copy. A negative operand is refused before the cast.
        if (operand < 0 || (operand == 0 ? !write32(a, b) : !copy(a, b, static_cast<std::uint32_t>(operand)))) {
            endWithFault(Fault::BadAddress);
        }
        break;
    case 44:
        // The address stays on the stack under the loaded value.
        if (!pop(a)) {
            break;
        }
        // Keeps the address for a later store. To add 5 in place: 44 leaves address and value,
        // pushing 5 and running opcode 11 leaves address and sum, and opcode 43 stores it.
        push(a);
        if (!read32(a, b)) {
            endWithFault(Fault::BadAddress);
            break;
        }
        push(b);
        break;
    case 45:
        pop(a);
        break;
    case 46:
    case 47:
        // The target word is read before the condition is tested, so the cursor passes it even
        // when no jump is made. Opcode 46 jumps on non-zero, 47 on zero.
        if (readCodeWord(address) && unary() && ((a != 0) == (opcode == 46))) {
            jumpTo(address);
        }
        break;
    case 48:
    case 49:
        if (!readCodeWord(address) || !unary()) {
            break;
        }
        // The tested value goes back either way, so it can stand as the result when the right-hand
        // side is skipped: 48 jumps on zero, as a logical and needs, and 49 on non-zero, as a
        // logical or needs.
        push(a);
        if ((a == 0) == (opcode == 48)) {
            jumpTo(address);
        }
        break;
    case 50:
        if (readCodeWord(address)) {
            jumpTo(address);
        }
        break;
    case 51:
        if (readCodeWord(address)) {
            // The caller's cursor is already past the target word, so a return resumes after the
            // call.
            const Fault fault = enterFunction(Program::pointerAt(address));
            if (fault != Fault::None) {
                endWithFault(fault);
            }
        }
        break;
    case 52:
        returnFromFunction();
        break;
    case 53:
        nativeCall(operand);
        break;
    case 54:
        m_state = kEnded;
        break;
    // Such a word is passed over without a fault but still counts against the run budget.
    default:
        // Opcodes the machine does not define (0, the reserved 19 and 20, 55 and above).
        break;
    }
}

} // namespace zek::vm
