/*
 * Runs small hand-assembled programs on the stack machine and checks what they leave behind.
 * ImageAssembler produces the bytes, Program validates them, and a sequencer executes one function
 * until it yields, ends or faults; the test then reads its cells, globals, state and fault. Value
 * tests stop at a yield because the frame and its cells are still there to read. The last tests go
 * one level up, to the manager that starts sequencers by function id, cancels older ones and
 * limits nested starts.
 */
#include "content/ImageAssembler.h"

#include "engine/vm/Address.h"
#include "engine/vm/Program.h"
#include "engine/vm/Sequencer.h"
#include "engine/vm/SequencerManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using content::ImageAssembler;
using content::Op;
using zek::vm::Program;
using zek::vm::Sequencer;
using zek::vm::SequencerManager;
using zek::vm::Vm;
using Fn = ImageAssembler::Function;

std::uint32_t bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}
// Gives the two's complement word of a signed value: cell(-1) is 0xFFFFFFFF.
std::uint32_t cell(std::int32_t v)
{
    return static_cast<std::uint32_t>(v);
}

// A sequencer whose value stack the test can read: the cells of the current frame, deepest first.
class ProbeSequencer : public Sequencer {
public:
    using Sequencer::Sequencer;

    std::vector<std::uint32_t> cells() const
    {
        std::vector<std::uint32_t> out;
        // Popping moves only this local copy of the top, so reading the cells leaves the machine
        // unchanged and a test can go on running it.
        std::uint32_t top = stackTop();
        std::uint32_t value = 0;
        while (popFrom(top, popLimit(), value)) {
            // Cells come off newest first; inserting at the front turns them into push order, as
            // the expected lists are written.
            out.insert(out.begin(), value);
        }
        return out;
    }

    // Module, function and arguments of each native call, in the order the calls were made.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint32_t>>> natives;
    void callNative(
        std::uint32_t module, std::uint32_t function, const std::vector<std::uint32_t>& args) override
    {
        natives.emplace_back(module, function, args);
        // The base class still gets the call, so the probe only listens and does not replace the
        // normal handling.
        Sequencer::callNative(module, function, args);
    }
};

// Assembles the bytes and reports a refused image at once. The check has to be an EXPECT, since a
// fatal gtest assertion may only stand in a function that returns void.
std::shared_ptr<const Program> image(ImageAssembler& assembler)
{
    auto program = Program::create(assembler.build());
    EXPECT_NE(program, nullptr);
    return program;
}

// Runs function 1 built by emit and then a yield; answers the sequencer stopped at that yield.
std::shared_ptr<ProbeSequencer> runBody(
    const std::function<void(Fn&)>& emit, std::uint32_t globals = 16, std::uint32_t locals = 16)
{
    ImageAssembler assembler(globals);
    // The arguments are the id, the bytes of locals and their alignment. The default of 16 bytes
    // gives four cells, locals 0 to 3.
    Fn& f = assembler.function(1, locals, 4);
    emit(f);
    // The first run stops at the Yield, with the body's cells still on the stack. Only another run
    // would reach the End.
    f.op(Op::Yield).op(Op::End);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    return sequencer;
}

// The last two ids lie on either side of the sign bit. Compared as signed numbers, 0x80000000
// would be negative and sort before 10 instead of after 0x7FFFFFFF.
TEST(ProgramTest, FindFunctionComparesIdsUnsigned)
{
    ImageAssembler assembler;
    for (std::uint32_t id : { 10u, 20u, 0x7FFFFFFFu, 0x80000000u }) {
        assembler.function(id).op(Op::End);
    }
    auto program = image(assembler);
    for (std::uint32_t id : { 10u, 20u, 0x7FFFFFFFu, 0x80000000u }) {
        ASSERT_TRUE(program->findFunction(id).has_value()) << id;
        // The answer is the offset of the function's record within the image, not an index into
        // the table.
        EXPECT_EQ(*program->findFunction(id), assembler.offsetOf(id));
    }
    // These ids fall below, between and above the ones in the table, so a search that settles for
    // the nearest entry would fail here.
    for (std::uint32_t missing : { 0u, 9u, 15u, 21u, 0x80000001u, 0xFFFFFFFFu }) {
        EXPECT_FALSE(program->findFunction(missing).has_value()) << missing;
    }
}

TEST(ProgramTest, RejectsImagesThatDoNotHoldTheirTable)
{
    EXPECT_EQ(Program::create({}), nullptr);
    // One byte short of the 12-byte header.
    EXPECT_EQ(Program::create(std::vector<std::uint8_t>(11, 0)), nullptr);
    // A table of 2 entries needs 28 bytes.
    std::vector<std::uint8_t> header = { 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0 };
    // The header takes 12 bytes and each entry 8, so two entries need 12 + 2 * 8 = 28; 27 cuts the
    // last one by a byte.
    header.resize(27);
    EXPECT_EQ(Program::create(header), nullptr);
    header.resize(28);
    EXPECT_NE(Program::create(header), nullptr);
    // A global area beyond the address space's region.
    std::vector<std::uint8_t> huge = { 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0 };
    // Read with the low byte first, the second header word is 0x10000000. The entry count is 0, so
    // the table itself fits and only the size of the globals is left to refuse.
    EXPECT_EQ(Program::create(huge), nullptr);
    // An entry whose record lies outside the image is not found.
    ImageAssembler assembler;
    // Adding the 16 bytes of a record to this offset wraps to 0 in 32 bits, so a bounds check must
    // not rely on that sum.
    assembler.rawEntry(5, 0xFFFFFFF0u);
    assembler.rawEntry(6, 20);
    auto program = image(assembler);
    EXPECT_FALSE(program->findFunction(5).has_value());
    EXPECT_FALSE(program->findFunction(6).has_value()); // 16-byte record would end at 36 > 28
}

// One row of the opcode table: the instructions to emit, and the cells that must be left at the
// yield that runBody appends.
struct OpCase {
    const char* name;
    std::function<void(Fn&)> emit;
    std::vector<std::uint32_t> expected; // deepest first
};

TEST(SequencerTest, OpcodeTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Binary operators take their right operand from the top, so 5, 7, SubI gives 5 - 7 = -2.
    // Integer results keep the low 32 bits: 0x10000 * 0x10001 = 0x100010000 leaves 0x10000.
    // Division rounds toward zero, so -7 / 2 is -3.
    const std::vector<OpCase> cases = {
        { "push short sign-extends", [](Fn& f) { f.op(Op::PushShort, 0xFFFF).op(Op::PushShort, 7); },
            { cell(-1), 7 } },
        { "push int is unchanged", [](Fn& f) { f.pushInt(0x12345678); }, { 0x12345678 } },
        { "push float keeps the bits", [](Fn& f) { f.pushFloat(1.5f); }, { bits(1.5f) } },
        { "integer add", [](Fn& f) { f.pushInt(5).pushInt(7).op(Op::AddI); }, { 12 } },
        { "integer subtract", [](Fn& f) { f.pushInt(5).pushInt(7).op(Op::SubI); }, { cell(-2) } },
        { "integer multiply keeps low bits", [](Fn& f) { f.pushInt(0x10000).pushInt(0x10001).op(Op::MulI); },
            { 0x10000 } },
        { "integer divide truncates", [](Fn& f) { f.pushInt(-7).pushInt(2).op(Op::DivI); }, { cell(-3) } },
        { "most negative divided by -1 wraps",
            [](Fn& f) { f.pushInt(std::numeric_limits<std::int32_t>::min()).pushInt(-1).op(Op::DivI); },
            { 0x80000000u } },
        { "float add", [](Fn& f) { f.pushFloat(1.5f).pushFloat(2.25f).op(Op::AddF); }, { bits(3.75f) } },
        { "float subtract", [](Fn& f) { f.pushFloat(1.0f).pushFloat(4.0f).op(Op::SubF); }, { bits(-3.0f) } },
        { "float multiply", [](Fn& f) { f.pushFloat(1.5f).pushFloat(-2.0f).op(Op::MulF); }, { bits(-3.0f) } },
        { "float divide", [](Fn& f) { f.pushFloat(1.0f).pushFloat(4.0f).op(Op::DivF); }, { bits(0.25f) } },
        { "logical and", [](Fn& f) { f.pushInt(2).pushInt(4).op(Op::And).pushInt(2).pushInt(0).op(Op::And); },
            { 1, 0 } },
        { "bitwise and", [](Fn& f) { f.pushInt(6).pushInt(3).op(Op::BitAnd); }, { 2 } },
        { "logical or", [](Fn& f) { f.pushInt(0).pushInt(4).op(Op::Or).pushInt(0).pushInt(0).op(Op::Or); },
            { 1, 0 } },
        { "bitwise or", [](Fn& f) { f.pushInt(6).pushInt(3).op(Op::BitOr); }, { 7 } },
        { "logical xor", [](Fn& f) { f.pushInt(2).pushInt(4).op(Op::Xor).pushInt(0).pushInt(4).op(Op::Xor); },
            { 0, 1 } },
        { "bitwise xor", [](Fn& f) { f.pushInt(6).pushInt(3).op(Op::BitXor); }, { 5 } },
        { "integer negate", [](Fn& f) { f.pushInt(5).op(Op::NegI); }, { cell(-5) } },
        { "float negate flips the sign", [](Fn& f) { f.pushFloat(0.0f).op(Op::NegF); }, { bits(-0.0f) } },
        { "logical not", [](Fn& f) { f.pushInt(0).op(Op::Not).pushInt(9).op(Op::Not); }, { 1, 0 } },
        { "bitwise not", [](Fn& f) { f.pushInt(0).op(Op::BitNot); }, { 0xFFFFFFFFu } },
        { "integer abs", [](Fn& f) { f.pushInt(-5).op(Op::AbsI).pushInt(5).op(Op::AbsI); }, { 5, 5 } },
        { "float abs clears the sign", [](Fn& f) { f.pushFloat(-2.5f).op(Op::AbsF); }, { bits(2.5f) } },
        { "integer compare wraps",
            [](Fn& f) {
                // CmpI pushes the wrapped difference: the smallest integer minus 1 becomes
                // 0x7FFFFFFF, which is positive, so Gt answers 1 although the left operand is the
                // smaller one.
                f.pushInt(std::numeric_limits<std::int32_t>::min()).pushInt(1).op(Op::CmpI).op(Op::Gt);
            },
            { 1 } },
        { "integer compare value",
            [](Fn& f) { f.pushInt(std::numeric_limits<std::int32_t>::min()).pushInt(1).op(Op::CmpI); },
            { 0x7FFFFFFFu } },
        { "float compare orders",
            [](Fn& f) {
                // Unlike the integer compare, this one pushes only 1, -1 or 0 and not the
                // difference.
                f.pushFloat(2).pushFloat(1).op(Op::CmpF).pushFloat(1).pushFloat(2).op(Op::CmpF);
                f.pushFloat(1).pushFloat(1).op(Op::CmpF);
            },
            { 1, cell(-1), 0 } },
        { "float compare with NaN is 0", [nan](Fn& f) { f.pushFloat(nan).pushFloat(1).op(Op::CmpF); },
            { 0 } },
        { "integer to float", [](Fn& f) { f.pushInt(-3).op(Op::IToF); }, { bits(-3.0f) } },
        { "float to integer truncates", [](Fn& f) { f.pushFloat(-2.7f).op(Op::FToI); }, { cell(-2) } },
        { "float to integer saturates",
            [nan](Fn& f) {
                // Values beyond the integer range clamp to its ends and NaN becomes 0. A plain C++
                // cast is undefined for all three, so the conversion must test the value first.
                f.pushFloat(1e20f).op(Op::FToI).pushFloat(-1e20f).op(Op::FToI).pushFloat(nan).op(Op::FToI);
            },
            { 0x7FFFFFFFu, 0x80000000u, 0 } },
        { "tests against zero",
            [](Fn& f) {
                // Each test replaces the top cell with 1 or 0 by comparing it with zero, which is
                // how a compare result becomes a condition. For -1, the tests Ne, Le and Lt hold.
                for (Op test : { Op::Eq, Op::Ne, Op::Le, Op::Ge, Op::Lt, Op::Gt }) {
                    f.pushInt(-1).op(test);
                }
            },
            { 0, 1, 1, 0, 1, 0 } },
        { "tests of zero",
            [](Fn& f) {
                // For zero itself, Eq, Le and Ge hold; this separates the inclusive tests from the
                // strict ones.
                for (Op test : { Op::Eq, Op::Ne, Op::Le, Op::Ge, Op::Lt, Op::Gt }) {
                    f.pushInt(0).op(test);
                }
            },
            { 1, 0, 1, 1, 0, 0 } },
        { "drop", [](Fn& f) { f.pushInt(1).pushInt(2).op(Op::Drop); }, { 1 } },
        { "load keeps the address below the value",
            [](Fn& f) {
                // Store expects the value on top and the target address below it, so the address
                // is pushed first. It pops both.
                f.op(Op::AddrGlobal, 4).pushInt(77).op(Op::Store); // global 4 = 77
                // Load does not pop the address it reads through. LoadLocal and LoadGlobal, by
                // contrast, push the value alone.
                f.op(Op::AddrGlobal, 4).op(Op::Load);
            },
            { zek::vm::address::kGlobalsBase + 4, 77 } },
        { "load then drop leaves the address",
            [](Fn& f) { f.op(Op::AddrGlobal, 8).op(Op::Load).op(Op::Drop); },
            { zek::vm::address::kGlobalsBase + 8 } },
        { "store and read a local",
            [](Fn& f) { f.op(Op::AddrLocal, 2).pushInt(-9).op(Op::Store).op(Op::LoadLocal, 2); },
            { cell(-9) } },
        { "store and read a global",
            [](Fn& f) { f.op(Op::AddrGlobal, 12).pushInt(5).op(Op::Store).op(Op::LoadGlobal, 12); }, { 5 } },
        { "copy bytes between locals",
            [](Fn& f) {
                f.op(Op::AddrLocal, 0).pushInt(0x11223344).op(Op::Store);
                // With a positive operand, Store copies that many bytes from the address on top to
                // the address below it. Here the 4 bytes of local 0 go to local 1.
                f.op(Op::AddrLocal, 1).op(Op::AddrLocal, 0).op(Op::Store, 4).op(Op::LoadLocal, 1);
            },
            { 0x11223344 } },
        { "block through local 0",
            [](Fn& f) {
                // LoadBlock and AddrBlock use the address in local 0 as their base.
                f.op(Op::AddrLocal, 0).op(Op::AddrGlobal, 0).op(Op::Store); // local 0 = &global 0
                f.op(Op::AddrGlobal, 8).pushInt(31).op(Op::Store); // global 8 = 31
                // Block operands count cells while global operands count bytes: LoadBlock 2 reads
                // base + 2 * 4, the 31 at global 8, and AddrBlock 3 gives base + 12.
                f.op(Op::LoadBlock, 2).op(Op::AddrBlock, 3);
            },
            { 31, zek::vm::address::kGlobalsBase + 12 } },
        { "keep-jump on zero jumps and keeps",
            [](Fn& f) { f.pushInt(0).jump(Op::JumpIfZeroKeep, "t").pushInt(99).label("t").pushInt(5); },
            { 0, 5 } },
        { "keep-jump on zero falls through and keeps",
            [](Fn& f) { f.pushInt(1).jump(Op::JumpIfZeroKeep, "t").pushInt(99).label("t").pushInt(5); },
            { 1, 99, 5 } },
        { "keep-jump on non-zero",
            [](Fn& f) { f.pushInt(3).jump(Op::JumpIfNonZeroKeep, "t").pushInt(99).label("t"); }, { 3 } },
        { "pop-jump if non-zero",
            [](Fn& f) {
                // JumpIf pops its condition either way, so neither the 1 nor the 0 is left. The
                // first jump skips 99 and the second falls through to push 7.
                f.pushInt(1).jump(Op::JumpIf, "a").pushInt(99).label("a");
                f.pushInt(0).jump(Op::JumpIf, "b").pushInt(7).label("b");
            },
            { 7 } },
        { "pop-jump if zero",
            [](Fn& f) {
                // The mirror of the case above: 0 takes the jump past 99, and 1 falls through to
                // 7.
                f.pushInt(0).jump(Op::JumpIfNot, "a").pushInt(99).label("a");
                f.pushInt(1).jump(Op::JumpIfNot, "b").pushInt(7).label("b");
            },
            { 7 } },
        { "jump", [](Fn& f) { f.jump(Op::Jump, "x").pushInt(99).label("x").pushInt(1); }, { 1 } },
        { "undefined opcodes do nothing",
            [](Fn& f) { f.pushInt(1).raw(0).raw(19).raw(20).raw(55).raw(0xFFFF).pushInt(2); }, { 1, 2 } },
        { "a countdown loop",
            [](Fn& f) {
                // Local 0 counts down from 5. The label follows the initial store, so a jump back
                // does not reset the counter.
                f.op(Op::AddrLocal, 0).pushInt(5).op(Op::Store).label("loop");
                // The address goes on the stack before the subtraction, because Store needs it
                // below the new value. Each pass pops all it pushes, so the stack does not grow.
                f.op(Op::AddrLocal, 0).op(Op::LoadLocal, 0).pushInt(1).op(Op::SubI).op(Op::Store);
                // JumpIf uses up one copy of the counter, hence the second load, which leaves the
                // final 0 to be checked.
                f.op(Op::LoadLocal, 0).jump(Op::JumpIf, "loop").op(Op::LoadLocal, 0);
            },
            { 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sequencer = runBody(c.emit);
        // Fault and state are checked along with the cells, since a body that stopped early could
        // still leave a matching stack.
        EXPECT_EQ(sequencer->fault(), Vm::Fault::None);
        EXPECT_EQ(sequencer->state(), Vm::kRunning);
        EXPECT_EQ(sequencer->cells(), c.expected);
    }
}

// A body and the fault that must end it. None in a row does not mean success: it marks the body
// that has no yield after it and runs off the image.
struct FaultCase {
    const char* name;
    std::function<void(Fn&)> emit;
    Vm::Fault fault;
};

// Every access outside the machine's own memory ends the sequencer instead of touching the host.
TEST(SequencerTest, FaultsEndTheSequencer)
{
    // The global area has 16 bytes here, so the last whole cell starts at 12. An access at 13
    // would end at 17, one byte past the area.
    const std::vector<FaultCase> cases = {
        { "integer divide by zero", [](Fn& f) { f.pushInt(1).pushInt(0).op(Op::DivI); },
            Vm::Fault::DivideByZero },
        { "global beyond the area", [](Fn& f) { f.op(Op::LoadGlobal, 13); }, Vm::Fault::BadAddress },
        { "negative global", [](Fn& f) { f.op(Op::AddrGlobal, -4); }, Vm::Fault::BadAddress },
        { "store to an address of no region", [](Fn& f) { f.pushInt(0x1234).pushInt(1).op(Op::Store); },
            Vm::Fault::BadAddress },
        { "store into the image",
            [](Fn& f) { f.pushInt(zek::vm::address::kImageBase + 16).pushInt(1).op(Op::Store); },
            Vm::Fault::BadAddress },
        { "store just past the global area",
            [](Fn& f) { f.pushInt(zek::vm::address::kGlobalsBase + 13).pushInt(1).op(Op::Store); },
            Vm::Fault::BadAddress },
        { "copy reaching past the stack",
            [](Fn& f) {
                // The target starts 8 bytes before the end of the stack, so copying 12 bytes runs
                // 4 past it. Checking only the start address would let this through.
                f.pushInt(zek::vm::address::kStackBase + Vm::kStackBytes - 8)
                    .pushInt(zek::vm::address::kGlobalsBase)
                    .op(Op::Store, 12);
            },
            Vm::Fault::BadAddress },
        { "copy with a negative length",
            [](Fn& f) { f.op(Op::AddrLocal, 0).op(Op::AddrLocal, 1).op(Op::Store, -1); },
            Vm::Fault::BadAddress },
        { "load from nowhere", [](Fn& f) { f.pushInt(4).op(Op::Load); }, Vm::Fault::BadAddress },
        { "local far outside", [](Fn& f) { f.op(Op::LoadLocal, 0x7FFF); }, Vm::Fault::BadAddress },
        { "block through a bad local 0", [](Fn& f) { f.op(Op::LoadBlock, 0); }, Vm::Fault::BadAddress },
        { "pop with nothing pushed", [](Fn& f) { f.op(Op::Drop); }, Vm::Fault::StackUnderflow },
        { "binary operator short of one", [](Fn& f) { f.pushInt(1).op(Op::AddI); },
            Vm::Fault::StackUnderflow },
        { "jump outside the image", [](Fn& f) { f.op(Op::Jump).raw(0x00FFFFF0); }, Vm::Fault::BadCode },
        { "call of a record outside the image", [](Fn& f) { f.op(Op::Call).raw(0xFFFFFF00u); },
            Vm::Fault::BadCode },
        { "native with negative count", [](Fn& f) { f.native(-1, 0, 0); }, Vm::Fault::BadCode },
        { "native short of arguments", [](Fn& f) { f.pushInt(1).native(2, 9, 9); },
            Vm::Fault::StackUnderflow },
        { "stack overflow by pushes", [](Fn& f) { f.label("l").pushInt(1).jump(Op::Jump, "l"); },
            Vm::Fault::StackOverflow },
        { "a loop that never yields", [](Fn& f) { f.label("l").jump(Op::Jump, "l"); }, Vm::Fault::RunLimit },
        { "running off the end of the image", [](Fn&) {}, Vm::Fault::None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageAssembler assembler(16);
        Fn& f = assembler.function(1, 8, 4);
        c.emit(f);
        // The yield would stop a body whose expected fault did not happen, and the state check
        // below would then see kRunning. The one marked None gets no yield, so that nothing
        // follows it in the image.
        if (c.fault != Vm::Fault::None) {
            f.op(Op::Yield);
        }
        auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
        sequencer->run();
        EXPECT_EQ(sequencer->state(), Vm::kEnded);
        // Fetching an opcode past the end of the image counts as BadCode, which is what the row
        // marked None stands for.
        EXPECT_EQ(sequencer->fault(), c.fault == Vm::Fault::None ? Vm::Fault::BadCode : c.fault);
        // An ended sequencer stays ended.
        sequencer->run();
        EXPECT_EQ(sequencer->state(), Vm::kEnded);
    }
}

TEST(SequencerTest, CallPassesArgumentsAndReturnsResults)
{
    ImageAssembler assembler(16);
    // 2 arguments, 2 results: returns (local 0, local 1 * 2).
    assembler.function(2, 8, 4, 2, 2)
        .op(Op::LoadLocal, 0)
        .op(Op::LoadLocal, 1)
        .pushInt(2)
        .op(Op::MulI)
        .op(Op::Return);
    // The 99 lies below the arguments as a guard. The call takes 10 and 20 off the stack and puts
    // the results 10 and 20 * 2 = 40 in their place, so 99 must come through untouched.
    assembler.function(1, 0, 0).pushInt(99).pushInt(10).pushInt(20).call(2).op(Op::Yield).op(Op::End);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->fault(), Vm::Fault::None);
    EXPECT_EQ(sequencer->cells(), (std::vector<std::uint32_t> { 99, 10, 40 }));
}

TEST(SequencerTest, ReturnOfTwoResultsKeepsTheirOrder)
{
    ImageAssembler assembler;
    // Two different results show the order: 3, pushed first, must still lie deeper than 4 in the
    // caller's frame.
    assembler.function(2, 0, 0, 0, 2).pushInt(3).pushInt(4).op(Op::Return);
    assembler.function(1).call(2).op(Op::Yield);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->cells(), (std::vector<std::uint32_t> { 3, 4 }));
}

TEST(SequencerTest, ShortReturnEndsTheSequencer)
{
    ImageAssembler assembler;
    // Promises three results but has pushed only one when it returns.
    assembler.function(2, 0, 0, 0, 3).pushInt(3).op(Op::Return);
    // The caller's own 1 and 2 would make up the missing results. Return must stop at the limit of
    // the callee's frame and not take them.
    assembler.function(1).pushInt(1).pushInt(2).call(2).op(Op::Yield);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
    EXPECT_EQ(sequencer->fault(), Vm::Fault::StackUnderflow);
}

TEST(SequencerTest, ReturnFromTheOutermostFunctionEnds)
{
    ImageAssembler assembler;
    // There is no caller to receive the 3 or to go on, so this return is an ordinary end without a
    // fault, and the Yield after it is not reached.
    assembler.function(1, 0, 0, 0, 1).pushInt(3).op(Op::Return).op(Op::Yield);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
    EXPECT_EQ(sequencer->fault(), Vm::Fault::None);
    // kNone is the frame value once no function is active.
    EXPECT_EQ(sequencer->currentFrame(), zek::vm::address::kNone);
}

TEST(SequencerTest, DeepRecursionOverflowsTheStack)
{
    ImageAssembler assembler;
    // Calls itself before doing anything else. Each level adds at least its 64 bytes of locals, so
    // the stack runs out, and that must be found when the new frame is made.
    assembler.function(1, 64, 8).call(1);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
    EXPECT_EQ(sequencer->fault(), Vm::Fault::StackOverflow);
}

TEST(SequencerTest, LocalsAreAlignedAndStackIsBounded)
{
    ImageAssembler assembler;
    // Only 12 bytes of locals, but aligned to 64, so the frame has to leave a gap before them
    // where needed.
    assembler.function(1, 12, 64).op(Op::AddrLocal, 0).op(Op::Yield);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    ASSERT_EQ(sequencer->cells().size(), 1u);
    EXPECT_EQ(sequencer->cells()[0] % 64, 0u);
    // Rounding the address up must not carry the end of the locals past the stack.
    EXPECT_LE(sequencer->cells()[0] + 12, zek::vm::address::kStackBase + Vm::kStackBytes);

    ImageAssembler tooBig;
    // The locals alone would fill the whole stack and leave no room for the frame's own record.
    // The start fails and the state stays kNotStarted.
    tooBig.function(1, Vm::kStackBytes, 0).op(Op::Yield);
    EXPECT_EQ(std::make_shared<ProbeSequencer>(image(tooBig), 1, nullptr)->state(), Vm::kNotStarted);
}

TEST(SequencerTest, YieldResumesAfterTheYield)
{
    ImageAssembler assembler(4);
    Fn& f = assembler.function(1);
    f.op(Op::AddrGlobal, 0).pushInt(1).op(Op::Store).op(Op::Yield);
    f.op(Op::AddrGlobal, 0).pushInt(2).op(Op::Store).op(Op::Yield);
    f.op(Op::End);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    // Construction builds the first frame but executes nothing: the state is already kRunning
    // while the global is still 0.
    EXPECT_EQ(sequencer->state(), Vm::kRunning);
    EXPECT_EQ(sequencer->globals()[0], 0);
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kRunning);
    // globals() gives single bytes, low byte first, so index 0 is enough for a small value.
    EXPECT_EQ(sequencer->globals()[0], 1);
    sequencer->run();
    EXPECT_EQ(sequencer->globals()[0], 2);
    // The third run resumes behind the second yield and meets End.
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
}

TEST(SequencerTest, StartOfMissingFunctionOrOneWithArgumentsFails)
{
    ImageAssembler assembler;
    assembler.function(1).op(Op::End);
    // Takes one argument, which nobody can push when the function is started from outside.
    assembler.function(2, 8, 4, 1, 0).op(Op::End);
    auto program = image(assembler);
    EXPECT_EQ(std::make_shared<ProbeSequencer>(program, 7, nullptr)->state(), Vm::kNotStarted);
    auto withArgs = std::make_shared<ProbeSequencer>(program, 2, nullptr);
    EXPECT_EQ(withArgs->state(), Vm::kNotStarted);
    // run() on a sequencer that failed to start changes nothing; it does not try the start again.
    withArgs->run();
    EXPECT_EQ(withArgs->state(), Vm::kNotStarted);
}

TEST(SequencerTest, NativeCallPassesArgumentsInPushOrder)
{
    // The native takes a count, a module and a function id. With a count of 3 it pops 1, 2 and 3,
    // and the 5 below them belongs to the script and must remain.
    auto sequencer
        = runBody([](Fn& f) { f.pushInt(5).pushInt(1).pushInt(2).pushInt(3).native(3, 7, 0xABCDEF01u); });
    ASSERT_EQ(sequencer->natives.size(), 1u);
    const auto& [module, function, args] = sequencer->natives[0];
    EXPECT_EQ(module, 7u);
    EXPECT_EQ(function, 0xABCDEF01u);
    // The arguments arrive in push order although they come off the stack in reverse.
    EXPECT_EQ(args, (std::vector<std::uint32_t> { 1, 2, 3 }));
    // An unhandled native pushes nothing.
    EXPECT_EQ(sequencer->cells(), (std::vector<std::uint32_t> { 5 }));
}

TEST(SequencerTest, IsExecutingFollowsTheCallChain)
{
    ImageAssembler assembler;
    assembler.function(3).op(Op::Yield).op(Op::Return);
    assembler.function(2).call(3).op(Op::Return);
    assembler.function(1).call(2).op(Op::Return);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    // Function 3 is stopped at its yield with the frames of 2 and 1 still open beneath it, so all
    // three ids count as executing, not only the innermost.
    EXPECT_TRUE(sequencer->isExecuting(1));
    EXPECT_TRUE(sequencer->isExecuting(2));
    EXPECT_TRUE(sequencer->isExecuting(3));
    EXPECT_FALSE(sequencer->isExecuting(4));
    // The second run returns from 3 to 2 to 1, and the outermost return ends the sequencer. No
    // frame is left to search after that.
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
    EXPECT_FALSE(sequencer->isExecuting(1));
}

// A script that overwrites its own call frame record must not steer the machine outside.
TEST(SequencerTest, OverwrittenFrameRecordIsCaught)
{
    ImageAssembler assembler;
    // Local -2 is the frame's previous-frame link, local -3 the saved top.
    assembler.function(2, 4, 4, 0, 0)
        .op(Op::AddrLocal, -2)
        .pushInt(zek::vm::address::kStackBase)
        .op(Op::Store)
        .op(Op::Return);
    // The store into the record itself succeeds, since the record lies in the same writable stack
    // as the locals. The check therefore has to come at the Return, when the link is read back.
    assembler.function(1).call(2).op(Op::Yield);
    auto sequencer = std::make_shared<ProbeSequencer>(image(assembler), 1, nullptr);
    sequencer->run();
    EXPECT_EQ(sequencer->state(), Vm::kEnded);
    EXPECT_EQ(sequencer->fault(), Vm::Fault::BadFrame);

    ImageAssembler cursor;
    // Local -1 is the code cursor: point it at the global area.
    cursor.function(1, 4, 4).op(Op::AddrLocal, -1).pushInt(zek::vm::address::kGlobalsBase).op(Op::Store);
    // The cursor lives in the frame record too, where a script can reach it like a local. Code may
    // only be fetched from the image, so an address in the globals ends in BadCode.
    auto second = std::make_shared<ProbeSequencer>(image(cursor), 1, nullptr);
    second->run();
    EXPECT_EQ(second->fault(), Vm::Fault::BadCode);
}

TEST(SequencerManagerTest, StartNeedsAnImageAndAFunction)
{
    SequencerManager manager;
    // Without an image there is nothing to look the id up in, so the answer is null.
    EXPECT_EQ(manager.start(1), nullptr);
    ImageAssembler assembler;
    assembler.function(1).op(Op::Yield).op(Op::End);
    manager.setImage(image(assembler));
    EXPECT_EQ(manager.start(2), nullptr);
    auto started = manager.start(1);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(manager.sequencerCount(), 1u);
    // The manager links itself into what it starts; the start and is-executing natives need that
    // link.
    EXPECT_EQ(started->manager(), &manager);
}

TEST(SequencerManagerTest, OverlappingMasksCancelTheOlder)
{
    ImageAssembler assembler;
    assembler.function(1).op(Op::Yield).op(Op::End);
    assembler.function(2).op(Op::End);
    SequencerManager manager;
    manager.setImage(image(assembler));
    // start() runs the new sequencer at once, up to its first yield, and keeps it only if it is
    // still alive then.
    auto first = manager.start(1);
    ASSERT_NE(first, nullptr);
    // One that ends in its first run is not kept and cancels nothing.
    EXPECT_EQ(manager.start(2), nullptr);
    EXPECT_FALSE(first->isCancelled());
    // Neither sequencer changes its mask, so the two overlap and the newer one cancels the older.
    auto second = manager.start(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(second->isCancelled());
    // Cancelling only marks a sequencer. It stays in the list, and keeps its index, until
    // removeCancelled takes it out.
    EXPECT_EQ(manager.sequencerCount(), 2u);
    EXPECT_TRUE(manager.isExecuting(1));
    manager.removeCancelled();
    ASSERT_EQ(manager.sequencerCount(), 1u);
    EXPECT_EQ(manager.sequencer(0), second);
}

TEST(SequencerManagerTest, StartAndIsExecutingNatives)
{
    ImageAssembler assembler(8);
    assembler.function(5).op(Op::Yield).op(Op::End);
    Fn& f = assembler.function(1);
    // The address for the later Store goes first. The native pops the id 5 and pushes its answer
    // on top of that address, which makes the pair that Store needs.
    f.op(Op::AddrGlobal, 0).pushInt(5).native(1, 0, Sequencer::kNativeIsExecuting).op(Op::Store); // not yet
    // Function 5 runs inside this native call up to its own yield, so it already counts as
    // executing when the next native asks.
    f.pushInt(5).native(1, 0, Sequencer::kNativeStart);
    f.op(Op::AddrGlobal, 4).pushInt(5).native(1, 0, Sequencer::kNativeIsExecuting).op(Op::Store);
    f.op(Op::Yield).op(Op::End);
    SequencerManager manager;
    manager.setImage(image(assembler));
    // The outer sequencer joins the list only after its first run, which is why the one it starts
    // comes before it.
    auto outer = manager.start(1);
    ASSERT_NE(outer, nullptr);
    // Bytes 0 to 3 hold the first answer, 0, and bytes 4 to 7 the second, 1, each with its low
    // byte first.
    EXPECT_EQ(outer->globals(), (std::vector<std::uint8_t> { 0, 0, 0, 0, 1, 0, 0, 0 }));
    // The inner sequencer was appended first and then cancelled by the outer one (same mask).
    ASSERT_EQ(manager.sequencerCount(), 2u);
    EXPECT_TRUE(manager.sequencer(0)->isExecuting(5));
    EXPECT_TRUE(manager.sequencer(0)->isCancelled());
    EXPECT_EQ(manager.sequencer(1), outer);
    // Each sequencer has its own global area.
    EXPECT_EQ(manager.sequencer(0)->globals(), std::vector<std::uint8_t>(8, 0));
}

// A script that starts itself recursively is stopped by the nesting limit, not by the host stack.
TEST(SequencerManagerTest, SelfStartingScriptIsBounded)
{
    ImageAssembler assembler;
    // Starting itself comes before the yield, so the starts nest and none of them finishes its
    // first run until the limit refuses the next one.
    assembler.function(1).pushInt(1).native(1, 0, Sequencer::kNativeStart).op(Op::Yield).op(Op::End);
    SequencerManager manager;
    manager.setImage(image(assembler));
    EXPECT_NE(manager.start(1), nullptr);
    // The refused start does not fault the script that asked: every level goes on to its yield and
    // is kept, the outermost included. Cancelled ones still count here, as nothing has removed
    // them.
    EXPECT_EQ(manager.sequencerCount(), static_cast<std::size_t>(SequencerManager::kMaxStartDepth));
}

TEST(SequencerManagerTest, SequencersOutlivingTheManagerForgetIt)
{
    ImageAssembler assembler;
    // The start native sits behind the yield, so it is not reached until the run after the manager
    // is gone.
    assembler.function(1).op(Op::Yield).pushInt(1).native(1, 0, Sequencer::kNativeStart).op(Op::End);
    std::shared_ptr<Sequencer> kept;
    {
        SequencerManager manager;
        manager.setImage(image(assembler));
        // The shared pointer keeps the sequencer alive beyond the manager. The back link must be
        // cleared by then, or the native would follow a dangling pointer.
        kept = manager.start(1);
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->manager(), nullptr);
    kept->run(); // the start native finds no manager and does nothing
    EXPECT_EQ(kept->state(), Vm::kEnded);
    // With no manager, the name of an id is its decimal digits.
    EXPECT_EQ(kept->idName(42), "42");
}

} // namespace
