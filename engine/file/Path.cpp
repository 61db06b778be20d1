/*
 * Splits, joins and normalises path text purely as bytes. Searches for a separator or dot run from
 * the end, and fileNameOf is the one function that does not normalise its input first.
 */
#include "engine/file/Path.h"

#include <algorithm>

namespace zek::file {

std::string normalizeSeparators(std::string_view text)
{
    std::string result(text);
    // Replacing single bytes cannot damage valid UTF-8, where every byte of a multi-byte character
    // is 0x80 or above.
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string normalizeSeparators(const char* text)
{
    return text == nullptr ? std::string() : normalizeSeparators(std::string_view(text));
}

std::string joinPath(std::string_view a, std::string_view b)
{
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return normalizeSeparators(std::string_view(joined));
}

std::string directoryOf(std::string_view path)
{
    std::string normal = normalizeSeparators(path);
    const std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A slash at position 0 also gives the empty text, so "/file" and "file" have the same answer.
    normal.resize(slash);
    return normal;
}

std::string fileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // Only '/' separates here, so "a\b.bin" comes back whole; fileStem normalises before calling
    // for that reason. A path ending in '/' gives the empty text.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string fileStem(std::string_view path)
{
    std::string name = fileNameOf(normalizeSeparators(path));
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string extensionOf(std::string_view path)
{
    const std::string normal = normalizeSeparators(path);
    const std::size_t dot = normal.rfind('.');
    return dot == std::string::npos ? std::string() : normal.substr(dot);
}

} // namespace zek::file
