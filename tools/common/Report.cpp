/*
 * Builds the diagnostic report in two separate stages, first collecting facts and then turning
 * them into bytes. gatherReportFacts reads the registry, package states, machine sections and test
 * tool output into a ReportFacts. writeReport passes that to reportBytes, which formats the body
 * and later blocks, and stores the result in one atomic write. Reading the machine happens only in
 * the first stage, so the same facts give the same bytes.
 */
#include "tools/common/Report.h"

#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/Registry.h"
#include "tools/common/ChildProcess.h"
#include "tools/common/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vosk::tools {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The size includes a terminator, so the longest accepted value is 1023 bytes.
constexpr std::size_t kUninstallBufferBytes = 1024;
// readUninstallString picks by position: index 0 is the current entry and index 1 the legacy one.
constexpr const char* kUninstallKeys[] = {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vosk-Quorvane_is1",
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane_is1",
};

std::string rule(std::size_t length)
{
    return std::string(length, '-');
}

// The text as a text-mode writer stores it: every line feed as CR LF,
// behind the byte-order mark of a fresh writer.
std::string storedBlock(std::string_view text)
{
    // Each call adds a mark, so text must be passed in one piece per block. Converting a block
    // twice would also double its carriage returns.
    std::string stored(kByteOrderMark);
    for (char c : text) {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
}

std::string appendedBlock(std::string_view text)
{
    // The leading line feed leaves an empty line before the rule when the text before it ended its
    // line. Stored, the block is the mark, CR LF, 80 dashes, CR LF and then the text.
    return storedBlock("\n" + rule(80) + "\n" + std::string(text));
}

std::string bodyText(const ReportFacts& facts)
{
    std::string text = "Quorvane診断レポート\n\n";
    text += "InstallDirectory:\t" + facts.installDirectory + "\n";
    text += "SaveDataFile:\t" + facts.saveDataFile + "\n";
    // The label already brings its colon and tab, so nothing is put between it and the state.
    for (const ProductLine& product : facts.products)
        text += product.label + product.stateText + "\n";
    for (const auto& [name, records] : facts.sections) {
        text += "\n" + rule(80) + "\n[" + name + "]\n";
        const std::size_t count = records.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A single record is written without a counter. With two records the first is headed
            // by 40 dashes and "(1/2)", the second by "(2/2)". A section without records keeps
            // only its heading.
            if (count != 1) {
                text += "\t" + rule(40) + "\n";
                text += "\t(" + std::to_string(i + 1) + "/" + std::to_string(count) + ")\n";
            }
            for (const auto& [column, value] : records[i])
                text += "\t\t" + column + ":\t" + value + "\n";
        }
    }
    return text;
}

bool isFolder(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<RuntimePackage>& runtimePackages()
{
    // The C++ runtime the game is built against and the window toolkit it
    // draws with.
    static const std::vector<RuntimePackage> packages = {
        { "libstdc++6", "C++ Runtime (libstdc++6):\t" },
        { "libwxgtk3.2-1", "wxWidgets Runtime (libwxgtk3.2-1):\t" },
    };
    return packages;
}

std::string openGlBlockText(const std::string& toolOutput)
{
    return "[OpenGL]\n" + toolOutput;
}

std::string reportBytes(const ReportFacts& facts)
{
    std::string bytes = storedBlock(bodyText(facts));
    // Tests whether output is present, not whether it has text: a tool that ran but printed
    // nothing still gets its block, with only the heading.
    if (facts.openGlOutput)
        bytes += appendedBlock(openGlBlockText(*facts.openGlOutput));
    bytes += appendedBlock("(eof)");
    return bytes;
}

bool writeReport(const ReportFacts& facts, const std::string& path)
{
    if (path.empty()) {
        std::fprintf(stderr, "The report was not written: no report path.\n");
        return false;
    }
    // A bare file name is written in the current folder.
    if (!directoryPart(path).empty() && !makeParentDirectories(path)) {
        std::fprintf(stderr, "The report was not written: cannot create the folder of %s: %s\n", path.c_str(),
            std::strerror(errno));
        return false;
    }
    // The whole content is built in memory before the call, so the file is never extended block by
    // block.
    if (!kren::platform::gnulinux::writeFileAtomically(path, reportBytes(facts), 0644)) {
        std::fprintf(
            stderr, "The report was not written: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

MachineSources MachineSources::system(const std::string& toolFolder)
{
    MachineSources sources;
    sources.files = FactFiles::system();
    sources.registryRoot = kren::platform::gnulinux::Registry::defaultRoot();
    sources.saveDataFile = getSaveDataFile();
    // With no folder the path stays empty and the tool is skipped. Joining anyway would give a
    // bare name, which would be looked for in the current folder.
    if (!toolFolder.empty())
        sources.openGlTool = joinPath(toolFolder, "QuorvaneGLTest");
    return sources;
}

std::string readUninstallString(const std::string& registryRoot, bool legacy)
{
    const kren::platform::gnulinux::Registry registry(registryRoot);
    // A missing entry becomes an empty string, which getInstallDirectory takes as the sign to try
    // the legacy key.
    std::string value
        = registry.readString(kUninstallKeys[legacy ? 1 : 0], "UninstallString").value_or(std::string());
    // What does not fit the buffer with its terminator counts as missing.
    if (value.size() + 1 > kUninstallBufferBytes)
        return {};
    // The length test keeps a value that is a lone quote from being taken as both the opening and
    // the closing one.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// The legacy entry is read only when the current one is empty. A current entry whose folder no
// longer exists gives an empty result without trying the legacy one. For example,
// "/opt/game/uninstall" gives "/opt/game/" if that folder exists.
std::string getInstallDirectory(const std::string& registryRoot)
{
    std::string uninstaller = readUninstallString(registryRoot, false);
    if (uninstaller.empty())
        uninstaller = readUninstallString(registryRoot, true);
    const std::string folder = directoryPart(uninstaller);
    if (folder.empty() || !isFolder(folder))
        return {};
    return folder;
}

ReportFacts gatherReportFacts(const MachineSources& sources)
{
    ReportFacts facts;
    gatherWmicSections(facts.sections, sources.files);
    facts.installDirectory = getInstallDirectory(sources.registryRoot);
    facts.saveDataFile = sources.saveDataFile;
    for (const RuntimePackage& package : runtimePackages())
        facts.products.push_back({ package.label, getProductStateText(package.package, sources.packages) });
    // When the path is empty or is no regular file, openGlOutput stays unset and reportBytes
    // leaves the block out.
    if (!sources.openGlTool.empty() && isFile(sources.openGlTool)) {
        // Its exit code is not looked at: whatever it printed is the block.
        std::string output;
        runWithPipe({ sources.openGlTool }, output, sources.openGlTimeout);
        // Set even when the tool could not be started; output is then still the empty string it
        // began as.
        facts.openGlOutput = output;
    }
    return facts;
}

} // namespace vosk::tools
