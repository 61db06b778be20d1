#pragma once

// The diagnostic report: one UTF-8 text file that the player sends back to
// support. Its bytes are made by reportBytes from a set of facts alone;
// gatherReportFacts collects those facts on this machine (the registry's
// uninstall entry, the settings path, package states, the machine-fact
// sections and the output of the OpenGL test tool).
//
// Layout: a byte-order mark, then the title, the install folder, the
// settings file, the two runtime packages and the machine-fact sections in
// ascending order of name, each record's columns in ascending order of
// name; then, when the test tool was found, a block with the tool's output;
// then the end block "(eof)" with no line end after it. Each of the two
// later blocks starts with a byte-order mark of its own, as a file appended
// to by a new writer does. Every line feed is stored as CR LF.
//
// Callers: the report tool and the launcher, in that order of calls:
// gatherReportFacts, then writeReport.

#include "tools/common/ProductState.h"
#include "tools/common/WmicFacts.h"
#include "tools/common/WmicTable.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vosk::tools {

struct ProductLine {
    std::string label; // written before the state, ends in ":\t"
    std::string stateText;
};

struct ReportFacts {
    std::string installDirectory; // empty when unknown
    std::string saveDataFile;
    std::vector<ProductLine> products;
    WmicInfo sections;
    // The test tool's output, normalised lines; nothing when the tool was
    // not found, so the report has no OpenGL block.
    std::optional<std::string> openGlOutput;
};

// The packages whose states the report lists, with their labels.
struct RuntimePackage {
    const char* package;
    const char* label;
};
const std::vector<RuntimePackage>& runtimePackages();

// The whole file as it is stored.
std::string reportBytes(const ReportFacts& facts);

// Writes reportBytes to `path`, creating its missing folders; the file is
// replaced as a whole (never left half written). False, with a line on
// standard error naming the path, when the path is empty or the file could
// not be written.
[[nodiscard]] bool writeReport(const ReportFacts& facts, const std::string& path);

// Where the facts come from; system() is this machine.
struct MachineSources {
    FactFiles files;
    std::string registryRoot; // of the file-backed registry
    PackageDatabase packages;
    std::string saveDataFile;
    // The OpenGL test tool's full path; empty or not a file: no block.
    std::string openGlTool;
    std::chrono::milliseconds openGlTimeout { 60000 };

    // The real machine, with the test tool looked for in `toolFolder`.
    static MachineSources system(const std::string& toolFolder);
};

ReportFacts gatherReportFacts(const MachineSources& sources);

// The installer's uninstall string ("vosk-Quorvane_is1", or the legacy
// "Quorvane_is1"), without enclosing double quotes; empty when missing or
// 1024 bytes or longer.
std::string readUninstallString(const std::string& registryRoot, bool legacy);
// The folder of the first non-empty uninstall string, ending in "/", when
// it exists; else empty.
std::string getInstallDirectory(const std::string& registryRoot);

// The OpenGL block's text: "[OpenGL]" and the tool's output.
std::string openGlBlockText(const std::string& toolOutput);

} // namespace vosk::tools
