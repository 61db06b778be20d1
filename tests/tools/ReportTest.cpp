/*
 * Builds reports from fixed facts and from gathered ones and checks the result byte for byte. The
 * expected text is put together here by hand, from expectedBody and kEofBlock, so a change in
 * layout, order or line ends shows as a difference. What writeReport stores is read back and
 * compared with reportBytes for the same facts, which ties the two functions together. The
 * gathering tests point the sources at temporary folders, where small files stand for registry
 * values and system files and a shell script stands for the OpenGL tool.
 */
#include "tools/common/Report.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vosk::tools {
namespace {

namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kRule80(80, '-');
const std::string kRule40(40, '-');

// Binary mode keeps CR LF pairs as they are on disk. A file that can't be opened gives an empty
// string, so callers first assert that the write succeeded.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Facts with every shape a section can take: three records, one record,
// none, wide characters and an empty value; inserted in query order.
ReportFacts fixedFacts()
{
    ReportFacts facts;
    facts.installDirectory = "/opt/vosk/Quorvane/";
    facts.saveDataFile = "/home/p/.config/vosk/Quorvane/com.vosk.Quorvane";
    // A label carries its own colon and tab; the state text follows it directly, giving "First
    // (a):\tDEFAULT".
    facts.products = { { "First (a):\t", "DEFAULT" }, { "Second (b):\t", "UNKNOWN" } };
    facts.sections["CSPRODUCT"] = { { { "Vendor", "Maker" }, { "Name", "Box 7" } } };
    facts.sections["CPU"] = {
        { { "Name", "Chip A" }, { "DeviceID", "CPU0" } },
        { { "Name", "Chip B" }, { "DeviceID", "CPU1" } },
        { { "Name", "Chip C" }, { "DeviceID", "CPU2" } },
    };
    // The keys "Caption" and "caption" differ only in case and must both survive. Names sort by
    // byte value, so the lower-case one comes after "Version".
    facts.sections["OS"] = { { { "Caption", "雀 OS" }, { "Version", "" }, { "caption", "lower" } } };
    // An empty list still creates the section's entry, and the report then prints its heading with
    // no records under it.
    facts.sections["QFE"] = {};
    facts.sections["SOUNDDEV"] = {};
    facts.sections["VIDEO"] = {};
    facts.sections["CAMERA"] = {};
    return facts;
}

// Expects bare LF input: a text that already had CR LF would come out with two CRs.
std::string crlf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// Sections stand in name order, not in the order fixedFacts inserts them, and so do the values
// within a record. Only a section with several records gets the short rules and counters: the
// three CPU records show (1/3) to (3/3), while the single CSPRODUCT record follows its heading
// directly. An empty line separates a section from the next rule, but none follows [VIDEO],
// because the block after it brings its own line break.
std::string expectedBody()
{
    return kBom
        + crlf("Quorvane診断レポート\n"
               "\n"
               "InstallDirectory:\t/opt/vosk/Quorvane/\n"
               "SaveDataFile:\t/home/p/.config/vosk/Quorvane/com.vosk.Quorvane\n"
               "First (a):\tDEFAULT\n"
               "Second (b):\tUNKNOWN\n"
               "\n"
            + kRule80 + "\n[CAMERA]\n\n" + kRule80 + "\n[CPU]\n" + "\t" + kRule40 + "\n\t(1/3)\n"
            + "\t\tDeviceID:\tCPU0\n\t\tName:\tChip A\n" + "\t" + kRule40 + "\n\t(2/3)\n"
            + "\t\tDeviceID:\tCPU1\n\t\tName:\tChip B\n" + "\t" + kRule40 + "\n\t(3/3)\n"
            + "\t\tDeviceID:\tCPU2\n\t\tName:\tChip C\n" + "\n" + kRule80 + "\n[CSPRODUCT]\n"
            + "\t\tName:\tBox 7\n\t\tVendor:\tMaker\n" + "\n" + kRule80 + "\n[OS]\n"
            + "\t\tCaption:\t雀 OS\n\t\tVersion:\t\n\t\tcaption:\tlower\n" + "\n" + kRule80 + "\n[QFE]\n"
            + "\n" + kRule80 + "\n[SOUNDDEV]\n" + "\n" + kRule80 + "\n[VIDEO]\n");
}

// The end block repeats the byte order mark in the middle of the file and has no line end after
// "(eof)". It is built from kBom and kRule80, so it must stay below them: constants in one source
// file are initialised from top to bottom.
const std::string kEofBlock = kBom + "\r\n" + kRule80 + "\r\n(eof)";

TEST(ReportTest, FixedFactsGiveTheseBytes)
{
    EXPECT_EQ(reportBytes(fixedFacts()), expectedBody() + kEofBlock);
}

TEST(ReportTest, TheOpenGlBlockStandsBeforeTheEndWithItsOwnByteOrderMark)
{
    ReportFacts facts = fixedFacts();
    facts.openGlOutput = "glewInit(): OK\nGL_VENDOR: V\n\n";
    // The tool's output has bare LFs and the report turns each into CR LF, including the empty
    // line at the end.
    const std::string glBlock
        = kBom + "\r\n" + kRule80 + "\r\n[OpenGL]\r\nglewInit(): OK\r\nGL_VENDOR: V\r\n\r\n";
    EXPECT_EQ(reportBytes(facts), expectedBody() + glBlock + kEofBlock);

    // Found but silent: the block is there with its heading only.
    facts.openGlOutput = "";
    // An empty string differs from an unset optional: unset, as in fixedFacts, leaves the whole
    // block out.
    EXPECT_EQ(reportBytes(facts), expectedBody() + kBom + "\r\n" + kRule80 + "\r\n[OpenGL]\r\n" + kEofBlock);
}

TEST(ReportTest, WriteReportMakesMissingFoldersAndStoresTheBytes)
{
    qvtest::TempDir dir;
    // Neither "one" nor "two" exists yet, so two levels have to be created.
    const fs::path path = dir.path() / "one" / "two" / "QuorvaneReport.txt";
    ASSERT_TRUE(writeReport(fixedFacts(), path.string()));
    EXPECT_EQ(fileBytes(path), reportBytes(fixedFacts()));

    // A second report replaces the first as a whole.
    ReportFacts other = fixedFacts();
    // Without sections the second report is shorter than the first, so bytes left over from an
    // older, longer file would make the comparison fail.
    other.sections.clear();
    ASSERT_TRUE(writeReport(other, path.string()));
    EXPECT_EQ(fileBytes(path), reportBytes(other));
}

TEST(ReportTest, AReportThatCannotBeWrittenIsReportedAsNotWritten)
{
    qvtest::TempDir dir;
    const fs::path blocker = dir.write("file", "not a folder");
    const std::string cases[] = {
        "", // no path
        (blocker / "QuorvaneReport.txt").string(), // the folder is a file
        (blocker / "deeper" / "QuorvaneReport.txt").string(), // a parent is a file
        dir.str() + "/", // names a folder
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(writeReport(fixedFacts(), path));
    }
    // The failed attempts must not have replaced or emptied the file that stood in their way.
    EXPECT_EQ(fileBytes(blocker), "not a folder");
}

// A registry made of files: the key path becomes folders and the value becomes a file named
// UninstallString holding the text as given. Each object owns its own temporary folder and starts
// without entries.
class RegistryRoot {
public:
    void uninstall(const std::string& key, const std::string& value)
    {
        m_dir.write(
            "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/" + key + "/UninstallString", value);
    }
    std::string root() const { return m_dir.str(); }
    const qvtest::TempDir& dir() const { return m_dir; }

private:
    qvtest::TempDir m_dir;
};

TEST(ReportTest, TheInstallFolderIsTheUninstallersFolderWhenItExists)
{
    qvtest::TempDir install;
    fs::create_directories(install.path() / "with space");
    // The trailing slash belongs to the expected result, and it also lets the program name be
    // appended directly.
    const std::string folder = (install.path() / "with space").string() + "/";
    struct Case {
        const char* name;
        std::string primary; // empty: no value
        std::string legacy;
        std::string expected;
    };
    // Only the folder has to exist; no unins000 file is ever created. A lone quote is both the
    // first and the last character, so stripping a pair must not take it for two. In the last case
    // the folder does exist, so only the length of the value, over 1024 characters, makes the
    // result empty.
    const Case cases[] = {
        { "quoted primary", "\"" + folder + "unins000\"", "", folder },
        { "plain primary", folder + "unins000", "", folder },
        { "primary wins", folder + "unins000", "/elsewhere/unins000", folder },
        { "legacy when no primary", "", "\"" + folder + "unins000\"", folder },
        { "folder gone", "\"" + install.str() + "/gone/unins000\"", "", "" },
        { "no entry", "", "", "" },
        { "just a quote", "\"", "", "" },
        { "too long counts as missing", folder + std::string(1024, 'x'), "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry for each case keeps values of an earlier case from being found.
        RegistryRoot registry;
        // An empty text writes no file at all, which tests a missing value and not an empty one.
        if (!c.primary.empty())
            registry.uninstall("vosk-Quorvane_is1", c.primary);
        if (!c.legacy.empty())
            registry.uninstall("Quorvane_is1", c.legacy);
        EXPECT_EQ(getInstallDirectory(registry.root()), c.expected);
    }
}

// The quotes go only when they enclose the whole value. The second text starts with a quote but
// ends in --quiet, so it stays untouched. The flag picks the key: false reads vosk-Quorvane_is1,
// true reads Quorvane_is1.
TEST(ReportTest, UninstallStringsLoseTheirEnclosingQuotesOnly)
{
    RegistryRoot registry;
    registry.uninstall("vosk-Quorvane_is1", "\"/a b/unins.sh\"");
    registry.uninstall("Quorvane_is1", "\"/a/b\" --quiet");
    EXPECT_EQ(readUninstallString(registry.root(), false), "/a b/unins.sh");
    EXPECT_EQ(readUninstallString(registry.root(), true), "\"/a/b\" --quiet");
}

TEST(ReportTest, GatheredFactsComeFromTheGivenSources)
{
    qvtest::TempDir machine;
    machine.write("root/sys/class/dmi/id/sys_vendor", "Maker Inc.\n");
    machine.write("root/proc/cpuinfo", "processor\t: 0\nmodel name\t: Chip\n");
    RegistryRoot registry;
    fs::create_directories(machine.path() / "install");
    registry.uninstall("vosk-Quorvane_is1", (machine.path() / "install" / "unins000").string());

    MachineSources sources;
    sources.files.root = (machine.path() / "root").string();
    sources.registryRoot = registry.root();
    sources.saveDataFile = "/settings/file";
    sources.packages.program = (machine.path() / "no-such-program").string();
    sources.openGlTool = (machine.path() / "QuorvaneGLTest").string(); // not there: no block

    const ReportFacts facts = gatherReportFacts(sources);
    EXPECT_EQ(facts.installDirectory, (machine.path() / "install").string() + "/");
    EXPECT_EQ(facts.saveDataFile, "/settings/file");
    ASSERT_EQ(facts.products.size(), 2u);
    EXPECT_EQ(facts.products[0].label, runtimePackages()[0].label);
    EXPECT_EQ(facts.products[0].stateText, "UNKNOWN"); // the database could not be asked
    EXPECT_FALSE(facts.openGlOutput.has_value());
    std::vector<std::string> names;
    // The names are compared as an ordered list, so this also requires the sections to iterate in
    // name order.
    for (const auto& [name, records] : facts.sections)
        names.push_back(name);
    EXPECT_EQ(
        names, (std::vector<std::string> { "CAMERA", "CPU", "CSPRODUCT", "OS", "QFE", "SOUNDDEV", "VIDEO" }));
    ASSERT_EQ(facts.sections.at("CSPRODUCT").size(), 1u);
    // The file's line end is not part of the value.
    EXPECT_EQ(facts.sections.at("CSPRODUCT")[0].at("Vendor"), "Maker Inc.");
    ASSERT_EQ(facts.sections.at("CPU").size(), 1u);
    EXPECT_EQ(facts.sections.at("CPU")[0].at("Name"), "Chip");
}

TEST(ReportTest, TheTestToolsOutputIsTakenWhateverItsExitCode)
{
    qvtest::TempDir dir;
    // The doubled backslashes leave the escapes for the shell's printf, which prints one line
    // ending in CR LF and one in LF. Both must arrive with LF only, and exit code 3 must not
    // discard them.
    const fs::path tool
        = dir.write("QuorvaneGLTest", "#!/bin/sh\nprintf 'line one\\r\\nline two\\n'\nexit 3\n");
    // The file is run as a program, so it needs the execute permission.
    fs::permissions(tool, fs::perms::owner_all);
    MachineSources sources;
    sources.files.root = dir.str();
    sources.registryRoot = dir.str();
    sources.packages.program = (dir.path() / "none").string();
    sources.openGlTool = tool.string();
    const ReportFacts facts = gatherReportFacts(sources);
    ASSERT_TRUE(facts.openGlOutput.has_value());
    EXPECT_EQ(*facts.openGlOutput, "line one\nline two\n");

    // A folder of that name is no tool.
    fs::remove(tool);
    // Folders normally carry execute permission too, so checking that permission alone would not
    // tell this one from a tool.
    fs::create_directories(tool);
    EXPECT_FALSE(gatherReportFacts(sources).openGlOutput.has_value());
}

} // namespace
} // namespace vosk::tools
