/*
 * Cuts, joins and expands path text, and finds the running program's own folder. The helpers work
 * on strings alone except moduleDirectory, which reads the /proc/self/exe link, and
 * expandEnvironment, which reads the environment. None reports an error: an empty string stands
 * for no answer.
 */
#include "LauncherPaths.h"

#include <unistd.h>

#include <cstdlib>

namespace launcher {

std::string withTrailingSeparator(const std::string& a)
{
    if (a.empty() || a.back() == '/') {
        return a;
    }
    return a + "/";
}

std::string joinPath(const std::string& a, const std::string& b)
{
    return withTrailingSeparator(a) + b;
}

std::string directoryPart(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    std::size_t end = path.size();
    if (path.back() == '/') {
        --end;
    }
    if (end == 0) {
        return {};
    }
    // The search starts before a final "/", so "/a/b/" gives "/a/" and not itself, while "/usr"
    // and "/" give nothing.
    const std::size_t separator = path.rfind('/', end - 1);
    if (separator == std::string::npos || separator == 0) {
        return {};
    }
    return path.substr(0, separator + 1);
}

std::string fileNamePart(const std::string& path)
{
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos || separator == 0) {
        return path;
    }
    return path.substr(separator + 1);
}

std::string moduleDirectory()
{
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(length));
    return directoryPart(buffer);
}

std::string expandEnvironment(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        // An empty name is never looked up, so in "100%%HOME%" the first "%" is kept and the
        // second opens HOME.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value == nullptr) {
            // Left as written; the closing "%" may open the next reference.
            out.append(text, at, close - at);
            at = close;
            continue;
        }
        out.append(text, at, open - at);
        out.append(value);
        // Scanning goes on behind the reference, so a "%" inside an inserted value is not expanded
        // again.
        at = close + 1;
    }
    out.append(text, at, std::string::npos);
    return out;
}

} // namespace launcher
