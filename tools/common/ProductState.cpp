/*
 * Asks dpkg-query for a package's status and reduces the answer to one state code and its report
 * text. PackageDatabase::state checks the name, runs the query through runChild and hands the
 * output to productStateFromQuery. That function maps each status word to a state and keeps the
 * one with the highest rank. getProductStateText chains the query and the text for the report.
 */
#include "tools/common/ProductState.h"

#include "tools/common/ChildProcess.h"

#include <algorithm>

namespace vosk::tools {
namespace {

constexpr std::string_view kStatePrefix = "state=";

// The enum values cannot be compared directly, since Absent (2) is above Advertised (1) although
// it is less installed. Unknown ranks lowest, so any recognised state replaces it.
int rank(ProductState state)
{
    switch (state) {
    case ProductState::Default:
        return 3;
    case ProductState::Advertised:
        return 2;
    case ProductState::Absent:
        return 1;
    default:
        return 0;
    }
}

ProductState stateOfStatusWord(std::string_view word)
{
    if (word == "installed" || word == "triggers-pending" || word == "triggers-awaited")
        return ProductState::Default;
    if (word == "unpacked" || word == "half-configured" || word == "half-installed")
        return ProductState::Advertised;
    if (word == "config-files")
        return ProductState::Absent;
    // Any other word ends here and cannot win over a recognised state from another line.
    return ProductState::Unknown;
}

} // namespace

// Takes a plain int so that values outside the enum also get a text. "UNKNOWN" is the real state
// -1, "(unknown)" a code that is no state.
std::string productStateText(int state)
{
    switch (state) {
    case 1:
        return "ADVERTISED";
    case 2:
        return "ABSENT";
    case 5:
        return "DEFAULT";
    case -2:
        return "INVALIDARG";
    case -1:
        return "UNKNOWN";
    default:
        return "(unknown)";
    }
}

bool isPackageName(std::string_view name)
{
    // Without a colon the whole name is the package part. "libstdc++6:amd64" splits into package
    // and architecture, and a second colon is refused by the architecture check.
    const std::size_t colon = name.find(':');
    const std::string_view package = name.substr(0, colon);
    if (package.size() < 2
        || !((package[0] >= 'a' && package[0] <= 'z') || (package[0] >= '0' && package[0] <= '9')))
        return false;
    for (char c : package) {
        // Upper case and pattern characters such as "*" are refused, so a name cannot match
        // several packages.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view architecture = name.substr(colon + 1);
    return !architecture.empty() && std::all_of(architecture.begin(), architecture.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

ProductState productStateFromQuery(std::string_view output)
{
    ProductState best = ProductState::Unknown;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, kStatePrefix.size()) == kStatePrefix) {
            const ProductState state = stateOfStatusWord(line.substr(kStatePrefix.size()));
            // For "state=config-files" followed by "state=installed", Absent has rank 1 and
            // Default rank 3, so Default is returned. The order of the lines does not matter.
            if (rank(state) > rank(best))
                best = state;
        }
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return best;
}

ProductState PackageDatabase::state(std::string_view package) const
{
    if (!isPackageName(package))
        return ProductState::InvalidArgument;
    ChildOptions options;
    options.timeout = timeout;
    // "--" ends the options, so that no name is taken for one.
    const ChildResult result = runChild(
        { program, "--show", "--showformat=" + std::string(kStatePrefix) + "${db:Status-Status}\\n", "--",
            std::string(package) },
        options);
    // The exit code is not checked: for a package it does not know, dpkg-query prints only an
    // error message, which has no "state=" line and so gives Unknown anyway.
    if (!result.started || result.timedOut)
        return ProductState::Unknown;
    return productStateFromQuery(result.output);
}

std::string getProductStateText(std::string_view package, const PackageDatabase& database)
{
    return productStateText(static_cast<int>(database.state(package)));
}

} // namespace vosk::tools
