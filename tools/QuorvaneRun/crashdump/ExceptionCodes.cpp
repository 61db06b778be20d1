/*
 * Turns a signal that stopped a thread into an exception code, and an exception code into readable
 * text. The signal's number and siginfo code decide the result, two addresses refine it for a
 * segmentation fault, and a lookup table supplies the names. The functions share only constant
 * data, so they can be called in any order.
 */
#include "crashdump/ExceptionCodes.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <utility>

namespace launcher {

namespace {

// The row count is part of the type, so it must change with the rows. Too small a count does not
// compile; too large a one leaves rows with code 0 and a null name, and looking up code 0 would
// then build a string from null.
constexpr std::array<std::pair<std::uint32_t, const char*>, 24> kNames { {
    { exception_code::kStillActive, "STILL_ACTIVE" },
    { exception_code::kGuardPage, "EXCEPTION_GUARD_PAGE" },
    { exception_code::kDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT" },
    { exception_code::kBreakpoint, "EXCEPTION_BREAKPOINT" },
    { exception_code::kSingleStep, "EXCEPTION_SINGLE_STEP" },
    { exception_code::kAccessViolation, "EXCEPTION_ACCESS_VIOLATION" },
    { exception_code::kInPageError, "EXCEPTION_IN_PAGE_ERROR" },
    { exception_code::kInvalidHandle, "EXCEPTION_INVALID_HANDLE" },
    { exception_code::kIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION" },
    { exception_code::kNoncontinuableException, "EXCEPTION_NONCONTINUABLE_EXCEPTION" },
    { exception_code::kInvalidDisposition, "EXCEPTION_INVALID_DISPOSITION" },
    { exception_code::kArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED" },
    { exception_code::kFltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND" },
    { exception_code::kFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO" },
    { exception_code::kFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT" },
    { exception_code::kFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION" },
    { exception_code::kFltOverflow, "EXCEPTION_FLT_OVERFLOW" },
    { exception_code::kFltStackCheck, "EXCEPTION_FLT_STACK_CHECK" },
    { exception_code::kFltUnderflow, "EXCEPTION_FLT_UNDERFLOW" },
    { exception_code::kIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO" },
    { exception_code::kIntOverflow, "EXCEPTION_INT_OVERFLOW" },
    { exception_code::kPrivInstruction, "EXCEPTION_PRIV_INSTRUCTION" },
    { exception_code::kStackOverflow, "EXCEPTION_STACK_OVERFLOW" },
    { exception_code::kControlCExit, "CONTROL_C_EXIT" },
} };

// A fault this close to the stack pointer ran into the stack's guard area.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// SIGFPE also reports integer faults, hence the two integer codes here. The default takes
// FPE_FLTINV as well as codes that describe no arithmetic fault, such as that of a signal sent by
// kill.
std::uint32_t floatingPointCode(int siginfoCode)
{
    switch (siginfoCode) {
    case FPE_INTDIV:
        return exception_code::kIntDivideByZero;
    case FPE_INTOVF:
        return exception_code::kIntOverflow;
    case FPE_FLTDIV:
        return exception_code::kFltDivideByZero;
    case FPE_FLTOVF:
        return exception_code::kFltOverflow;
    case FPE_FLTUND:
        return exception_code::kFltUnderflow;
    case FPE_FLTRES:
        return exception_code::kFltInexactResult;
    // Despite its prefix, FPE_FLTSUB means a subscript out of range.
    case FPE_FLTSUB:
        return exception_code::kArrayBoundsExceeded;
    default:
        return exception_code::kFltInvalidOperation;
    }
}

} // namespace

std::string exceptionCodeText(std::uint32_t code)
{
    // The text takes 12 characters and a terminator: 0xC0000005 becomes "(0xc0000005)".
    char text[16];
    std::snprintf(text, sizeof text, "(0x%08x)", static_cast<unsigned>(code));
    return text;
}

std::string exceptionName(std::uint32_t code)
{
    for (const auto& [known, name] : kNames) {
        if (known == code) {
            return std::string(name) + " " + exceptionCodeText(code);
        }
    }
    return exceptionCodeText(code);
}

SignalMeaning classifySignal(
    int signal, int siginfoCode, std::uintptr_t faultAddress, std::uintptr_t stackPointer)
{
    // Only SIGSEGV uses the two addresses; the other cases ignore them.
    switch (signal) {
    case SIGTRAP:
        return { SignalKind::Breakpoint,
            siginfoCode == TRAP_TRACE ? exception_code::kSingleStep : exception_code::kBreakpoint };
    case SIGSEGV: {
        // Subtracting the smaller from the larger keeps the unsigned result from wrapping. A fault
        // at 0x7000 with the stack pointer at 0x8000 gives 0x1000, or 4096, well within the 65536
        // limit.
        const std::uintptr_t distance
            = faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
        // Codes of 0 or below come from signals sent by a process, and SI_KERNEL comes without a
        // usable fault address, so the distance means nothing for either. A distance of exactly
        // 65536 is already an access violation.
        const bool besideStack
            = siginfoCode > 0 && siginfoCode != SI_KERNEL && distance < kStackOverflowReach;
        return { SignalKind::Fault,
            besideStack ? exception_code::kStackOverflow : exception_code::kAccessViolation };
    }
    case SIGBUS:
        // Bus errors other than misalignment, such as touching a mapped page past the end of a
        // truncated file, count as failed page reads.
        return { SignalKind::Fault,
            siginfoCode == BUS_ADRALN ? exception_code::kDatatypeMisalignment
                                      : exception_code::kInPageError };
    case SIGFPE:
        return { SignalKind::Fault, floatingPointCode(siginfoCode) };
    case SIGILL:
        return { SignalKind::Fault,
            (siginfoCode == ILL_PRVOPC || siginfoCode == ILL_PRVREG) ? exception_code::kPrivInstruction
                                                                     : exception_code::kIllegalInstruction };
    case SIGABRT:
    case SIGSYS:
        // abort() and a refused system call cannot be carried on from.
        return { SignalKind::Fault, exception_code::kNoncontinuableException };
    default:
        return { SignalKind::PassThrough, 0 };
    }
}

} // namespace launcher
