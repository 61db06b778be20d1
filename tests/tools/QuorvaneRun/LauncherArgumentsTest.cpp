// The launcher's command line, its defaults, its path helpers, and the names
// it gives exception codes and fault signals.

#include "Launcher.h"
#include "crashdump/ExceptionCodes.h"
#include "tools/common/Paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

using launcher::LauncherSettings;
using launcher::LauncherSurroundings;

// Expands like the program does, over a fixed environment.
LauncherSurroundings surroundingsAt(const std::string& moduleDirectory)
{
    // The data folder is literal text, so the expected paths are the same for whoever runs the
    // tests. Expansion still reads the process environment, so a case that needs a variable has to
    // set it before parsing.
    return { moduleDirectory, "/home/player/.local/share/vosk/Quorvane", vosk::tools::expandEnvironment };
}

// Applies the defaults first and the arguments second, on fresh settings, so a field that no
// argument touches shows its default in the result. An empty moduleDirectory plays a launcher that
// does not know its own folder.
LauncherSettings parse(
    const std::vector<std::string>& arguments, const std::string& moduleDirectory = "/opt/qv/")
{
    LauncherSettings settings;
    const LauncherSurroundings surroundings = surroundingsAt(moduleDirectory);
    launcher::setLauncherDefaults(settings, surroundings);
    // Element 0 takes the place of argv[0]. Without it the first argument of a case would sit in
    // the slot of the program's name and not be read as an option.
    std::vector<std::string> all { "QuorvaneRun" };
    all.insert(all.end(), arguments.begin(), arguments.end());
    launcher::parseLauncherArguments(settings, all, surroundings);
    return settings;
}

TEST(LauncherArguments, DefaultsComeFromTheDataFolderAndTheLauncherFolder)
{
    // With no arguments, every value checked below has to come from the defaults. Both folders
    // repeat the module directory as given, with its trailing slash.
    const LauncherSettings settings = parse({});
    EXPECT_EQ(settings.dumpPath, "/home/player/.local/share/vosk/Quorvane/temp/Quorvane.dmp");
    EXPECT_EQ(settings.reportPath, "/home/player/.local/share/vosk/Quorvane/temp/QuorvaneReport.txt");
    EXPECT_EQ(settings.workingFolder, "/opt/qv/");
    EXPECT_EQ(settings.applicationFolder, "/opt/qv/");
    EXPECT_EQ(settings.applicationFileName, "kren");
    EXPECT_TRUE(settings.arguments.empty());
    EXPECT_FALSE(settings.usageWanted);
}

TEST(LauncherArguments, OptionsValuesAndPassThrough)
{
    // Set before the loop because expansion happens inside parse; the last argument, 1, replaces a
    // value inherited from the caller's environment. QV_RUN_TEST_UNSET is deliberately not set
    // here, since one case expects its text to come through unchanged.
    setenv("QV_RUN_TEST_FOLDER", "/srv/games", 1);
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // The rows below are filled by position, in the order working folder, application folder,
        // dump path, file name. All four are strings, so two swapped values would still compile
        // and show up only as a failing case.
        std::string workingFolder, applicationFolder, dumpPath, applicationFileName;
        std::vector<std::string> passed;
        bool usage;
    };
    const std::string dump = "/home/player/.local/share/vosk/Quorvane/temp/Quorvane.dmp";
    // In the expansion row, "%QV_RUN_TEST_FOLDER%/kren" has to become "/srv/games/kren", both as
    // an option's value and after "--", where the bare variable gives "/srv/games". An unknown
    // variable and the single percent sign in "50%" stay as typed.
    const Case cases[] = {
        // A value-taking option given last is passed over; the defaults stay.
        { "-w without value", { "-w" }, "/opt/qv/", "/opt/qv/", dump, "kren", {}, false },
        { "-p without value", { "-p" }, "/opt/qv/", "/opt/qv/", dump, "kren", {}, false },
        // The default file name being set, another name is ignored; after "--"
        // an option word is the game's, not the launcher's.
        { "other name and game options", { "other.exe", "--", "-u", "host", "-p", "1234" }, "/opt/qv/",
            "/opt/qv/", dump, "kren", { "-u", "host", "-p", "1234" }, false },
        { "values replace the defaults", { "-w", "/tmp/w", "-d", "/tmp/d", "-p", "/tmp/x.dmp" }, "/tmp/w",
            "/tmp/d", "/tmp/x.dmp", "kren", {}, false },
        // Options are exact words: "-W" is another argument, ignored as a name.
        { "case matters", { "-W", "/tmp/w" }, "/opt/qv/", "/opt/qv/", dump, "kren", {}, false },
        { "-h as a value is no usage", { "-w", "-h" }, "-h", "/opt/qv/", dump, "kren", {}, false },
        { "-h", { "-h" }, "/opt/qv/", "/opt/qv/", dump, "kren", {}, true },
        { "expanded values and arguments",
            { "-d", "%QV_RUN_TEST_FOLDER%/kren", "--", "%QV_RUN_TEST_FOLDER%", "%QV_RUN_TEST_UNSET%", "50%" },
            "/opt/qv/", "/srv/games/kren", dump, "kren", { "/srv/games", "%QV_RUN_TEST_UNSET%", "50%" },
            false },
        { "an empty dump path turns the debugger off", { "-p", "" }, "/opt/qv/", "/opt/qv/", "", "kren", {},
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets new settings, so a value set by one row cannot reach the next.
        const LauncherSettings settings = parse(c.arguments);
        EXPECT_EQ(settings.workingFolder, c.workingFolder);
        EXPECT_EQ(settings.applicationFolder, c.applicationFolder);
        EXPECT_EQ(settings.dumpPath, c.dumpPath);
        EXPECT_EQ(settings.applicationFileName, c.applicationFileName);
        EXPECT_EQ(settings.arguments, c.passed);
        EXPECT_EQ(settings.usageWanted, c.usage);
    }
    // Keeps the variable from later tests in the same process. The EXPECT checks above do not
    // leave the function, so this runs even after a failed row.
    unsetenv("QV_RUN_TEST_FOLDER");
}

TEST(LauncherArguments, WithoutItsOwnFolderTheFirstNameWins)
{
    // With an empty module directory no default file name stands in the way, so the first free
    // word is taken and "second" is ignored. In the table above, "other.exe" loses to the default
    // "kren" instead.
    const LauncherSettings settings = parse({ "-x", "second", "--", "a" }, "");
    EXPECT_EQ(settings.workingFolder, "");
    EXPECT_EQ(settings.applicationFolder, "");
    // An unknown dash word counts as the name.
    EXPECT_EQ(settings.applicationFileName, "-x");
    EXPECT_EQ(settings.arguments, std::vector<std::string> { "a" });
}

TEST(ExceptionCodes, NamesAndCodeTexts)
{
    EXPECT_EQ(launcher::exceptionCodeText(0xC0000005), "(0xc0000005)");
    // Short codes are padded to eight hex digits, so 0x103 becomes 0x00000103, and letters are
    // lower case.
    EXPECT_EQ(launcher::exceptionCodeText(0x103), "(0x00000103)");
    EXPECT_EQ(launcher::exceptionName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION (0xc0000005)");
    EXPECT_EQ(launcher::exceptionName(0x103), "STILL_ACTIVE (0x00000103)");
    EXPECT_EQ(launcher::exceptionName(0xC000013A), "CONTROL_C_EXIT (0xc000013a)");
    // A code without a known name gives only the bracketed text, with no name and no blank before
    // it.
    EXPECT_EQ(launcher::exceptionName(0xE06D7363), "(0xe06d7363)");
}

TEST(ExceptionCodes, SignalsMapToTheirCodes)
{
    using launcher::SignalKind;
    namespace code = launcher::exception_code;
    // The two integers and the two addresses are what classifySignal is given; kind and code are
    // what it should answer.
    struct Case {
        const char* what;
        int signal, siginfoCode;
        std::uintptr_t address, stackPointer;
        SignalKind kind;
        std::uint32_t code;
    };
    // The distance of the fault address from this value separates two otherwise equal faults:
    // stack - 8 must be a stack overflow, while 0x18 with the same signal and SEGV_MAPERR is an
    // access violation.
    const std::uintptr_t stack = 0x7ffd'0000'0000;
    // Rows that share a signal differ in siginfoCode, which picks the exception code: SIGBUS is a
    // misalignment with BUS_ADRALN but an in-page error with BUS_ADRERR. In the row sent by kill,
    // address and stack pointer are both 0, and being equal must not make it a stack overflow.
    // Signals passed through carry the code 0.
    const Case cases[] = {
        { "null store", SIGSEGV, SEGV_MAPERR, 0x18, stack, SignalKind::Fault, code::kAccessViolation },
        { "write to code", SIGSEGV, SEGV_ACCERR, 0x5555'0000, stack, SignalKind::Fault,
            code::kAccessViolation },
        { "into the guard page", SIGSEGV, SEGV_MAPERR, stack - 8, stack, SignalKind::Fault,
            code::kStackOverflow },
        { "sent by kill", SIGSEGV, SI_USER, 0, 0, SignalKind::Fault, code::kAccessViolation },
        { "misaligned", SIGBUS, BUS_ADRALN, 0, stack, SignalKind::Fault, code::kDatatypeMisalignment },
        { "truncated file", SIGBUS, BUS_ADRERR, 0, stack, SignalKind::Fault, code::kInPageError },
        { "integer divide", SIGFPE, FPE_INTDIV, 0, stack, SignalKind::Fault, code::kIntDivideByZero },
        { "float divide", SIGFPE, FPE_FLTDIV, 0, stack, SignalKind::Fault, code::kFltDivideByZero },
        { "bad opcode", SIGILL, ILL_ILLOPN, 0, stack, SignalKind::Fault, code::kIllegalInstruction },
        { "privileged opcode", SIGILL, ILL_PRVOPC, 0, stack, SignalKind::Fault, code::kPrivInstruction },
        { "abort", SIGABRT, SI_TKILL, 0, stack, SignalKind::Fault, code::kNoncontinuableException },
        { "int3", SIGTRAP, SI_KERNEL, 0, stack, SignalKind::Breakpoint, code::kBreakpoint },
        { "single step", SIGTRAP, TRAP_TRACE, 0, stack, SignalKind::Breakpoint, code::kSingleStep },
        { "broken pipe", SIGPIPE, SI_USER, 0, stack, SignalKind::PassThrough, 0 },
        { "child", SIGCHLD, CLD_EXITED, 0, stack, SignalKind::PassThrough, 0 },
        { "window size", SIGWINCH, SI_KERNEL, 0, stack, SignalKind::PassThrough, 0 },
        { "user", SIGUSR1, SI_TKILL, 0, stack, SignalKind::PassThrough, 0 },
        { "terminate", SIGTERM, SI_USER, 0, stack, SignalKind::PassThrough, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The signal is described by plain numbers, so none has to be raised in the test process.
        const launcher::SignalMeaning meaning
            = launcher::classifySignal(c.signal, c.siginfoCode, c.address, c.stackPointer);
        EXPECT_EQ(meaning.kind, c.kind);
        EXPECT_EQ(meaning.code, c.code);
    }
}

} // namespace
