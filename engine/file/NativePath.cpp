/*
 * Copies a path into the caller's buffer as a C string once it passes every check, and otherwise
 * leaves a usable buffer holding the empty string.
 */
#include "engine/file/NativePath.h"

#include "engine/util/Utf8.h"

#include <cstring>

namespace zek::file {

const char* toNativePath(std::string_view path, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return nullptr;
    buffer[0] = '\0';
    // A size equal to the capacity is already too long because the terminator needs a byte: 4096
    // bytes of buffer hold at most 4095 of path.
    if (path.empty() || path.size() >= capacity || path.find('\0') != std::string_view::npos)
        return nullptr;
    if (!util::isValidUtf8(path))
        return nullptr;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return buffer;
}

} // namespace zek::file
