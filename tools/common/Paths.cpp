/*
 * Splits, joins and expands path strings and creates folders, with stat, mkdir and readlink as its
 * contact with the file system. Most failures come back as an empty string or false, so callers
 * test for those. directoryPart is the shared base: the module folder, the recursion of
 * makeDirectories and makeParentDirectories all rest on it. The data and settings locations are
 * passed on from the platform layer.
 */
#include "tools/common/Paths.h"

#include "kren/platform/linux/store/UserDirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vosk::tools {
namespace {

bool isFolder(const std::string& path)
{
    struct stat status { };
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isNameCharacter(char c)
{
    // A null character would cut the name short in getenv, and "=" separates name from value in
    // the environment.
    return c != '%' && c != '\0' && c != '=';
}

} // namespace

std::string getModuleDirectory()
{
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target silently and adds no terminator. A completely filled buffer may
    // therefore be a cut path and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    return directoryPart(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

std::string expandEnvironment(std::string_view text)
{
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '%') {
            const std::size_t close = text.find('%', at + 1);
            // "%%" encloses no name, so its first "%" is copied alone and the second may open a
            // reference: "%%HOME%" becomes "%" followed by the value of HOME.
            if (close != std::string_view::npos && close > at + 1) {
                const std::string name(text.substr(at + 1, close - at - 1));
                bool plain = true;
                for (char c : name)
                    plain = plain && isNameCharacter(c);
                const char* value = plain ? std::getenv(name.c_str()) : nullptr;
                // An unset name stays as written, its closing "%" with it.
                if (value != nullptr)
                    result += value;
                else
                    result.append(text.substr(at, close + 1 - at));
                // Scanning goes on after the closing "%", so a "%" inside an inserted value is not
                // expanded again.
                at = close + 1;
                if (result.size() > kMaxExpandedBytes)
                    return {};
                continue;
            }
        }
        result += text[at];
        ++at;
        if (result.size() > kMaxExpandedBytes)
            return {};
    }
    return result;
}

std::string withTrailingSeparator(std::string_view a)
{
    std::string result(a);
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

std::string joinPath(std::string_view a, std::string_view b)
{
    return withTrailingSeparator(a) + std::string(b);
}

std::string directoryPart(std::string_view path)
{
    if (path.empty())
        return {};
    // For "/a/b/" the search starts at index 3, just before the final "/", finds the one at index
    // 2 and gives "/a/". The root "/" alone has no folder part.
    std::size_t searchEnd = path.size() - 1;
    if (path.back() == '/') {
        if (searchEnd == 0)
            return {};
        --searchEnd;
    }
    const std::size_t separator = path.rfind('/', searchEnd);
    if (separator == std::string_view::npos)
        return {};
    return std::string(path.substr(0, separator + 1));
}

std::string fileNamePart(std::string_view path)
{
    const std::size_t separator = path.rfind('/');
    if (separator == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(separator + 1));
}

bool makeDirectories(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (isFolder(folder))
        return true;
    if (::mkdir(folder.c_str(), 0755) == 0)
        return true;
    // Another process may have made the folder since the first check, so an existing one is still
    // success, while a plain file of that name is not.
    if (errno != ENOENT)
        return isFolder(folder);
    const std::string parent = directoryPart(folder);
    // Each parent is shorter than its folder, so the recursion ends. It stops at a path that
    // exists or at one without a folder part.
    if (parent.empty() || parent == folder || !makeDirectories(parent))
        return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || isFolder(folder);
}

bool makeParentDirectories(const std::string& filePath)
{
    // A bare file name has an empty folder part and gives false here, so callers that allow one
    // must check first, as writeReport does.
    return makeDirectories(directoryPart(filePath));
}

std::string getDataDirectory()
{
    return kren::platform::gnulinux::appDataDir();
}

std::string getSaveDataFile()
{
    return kren::platform::gnulinux::settingsFile();
}

std::string defaultReportPath()
{
    return joinPath(joinPath(getDataDirectory(), "temp"), "QuorvaneReport.txt");
}

} // namespace vosk::tools
