#pragma once

// The exception codes the launcher names, and the map from a Linux fault
// signal (with its siginfo code) to one of them. The codes keep the values
// the dump prompt and the launcher's texts have always used, so a report
// reads the same whatever system wrote it.

#include <cstdint>
#include <string>

namespace launcher {

namespace exception_code {
inline constexpr std::uint32_t kStillActive = 0x00000103;
inline constexpr std::uint32_t kGuardPage = 0x80000001;
inline constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kBreakpoint = 0x80000003;
inline constexpr std::uint32_t kSingleStep = 0x80000004;
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kInPageError = 0xC0000006;
inline constexpr std::uint32_t kInvalidHandle = 0xC0000008;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kNoncontinuableException = 0xC0000025;
inline constexpr std::uint32_t kInvalidDisposition = 0xC0000026;
inline constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kFltDenormalOperand = 0xC000008D;
inline constexpr std::uint32_t kFltDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kFltInexactResult = 0xC000008F;
inline constexpr std::uint32_t kFltInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kFltOverflow = 0xC0000091;
inline constexpr std::uint32_t kFltStackCheck = 0xC0000092;
inline constexpr std::uint32_t kFltUnderflow = 0xC0000093;
inline constexpr std::uint32_t kIntDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kIntOverflow = 0xC0000095;
inline constexpr std::uint32_t kPrivInstruction = 0xC0000096;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kControlCExit = 0xC000013A;
} // namespace exception_code

// "(0x" + the code as 8 lower-case hexadecimal digits + ")".
std::string exceptionCodeText(std::uint32_t code);

// The code's name, a space and its code text; the code text alone for a code
// without a name.
std::string exceptionName(std::uint32_t code);

// What a stopped thread's pending signal means to the debugger.
enum class SignalKind {
    Breakpoint, // a trap: swallowed, the thread goes on after it
    Fault, // offered for a dump, then handed to the program
    PassThrough, // not a fault (SIGPIPE, SIGCHLD, SIGUSR1 ...): handed on silently
};

struct SignalMeaning {
    SignalKind kind = SignalKind::PassThrough;
    std::uint32_t code = 0; // the exception code of a breakpoint or fault
};

// Classifies a signal-delivery stop. `faultAddress` and `stackPointer` tell a
// stack overflow (a fault just beside the stack pointer) from another access
// violation.
SignalMeaning classifySignal(
    int signal, int siginfoCode, std::uintptr_t faultAddress, std::uintptr_t stackPointer);

} // namespace launcher
