/*
 * Wraps a stdio handle: the constructor converts the path and opens it, read and write pass
 * through to the handle, and the destructor closes it. A failed open leaves a null handle, on
 * which transfers answer 0.
 */
#include "engine/file/File.h"

#include "engine/file/NativePath.h"

#include <cerrno>

namespace zek::file {

File::File(std::string_view path, const char* mode)
{
    char native[kNativePathCapacity];
    if (toNativePath(path, native, sizeof native) == nullptr || mode == nullptr) {
        // The platform fails an empty path with "no such file".
        m_error = ENOENT;
        return;
    }
    // Cleared first so that a failed open cannot report a value left by an earlier call.
    errno = 0;
    m_handle = std::fopen(native, mode);
    if (m_handle == nullptr)
        m_error = errno;
}

File::~File()
{
    if (m_handle != nullptr)
        std::fclose(m_handle);
}

std::uint32_t File::read(void* destination, std::uint32_t length)
{
    if (m_handle == nullptr || destination == nullptr)
        return 0;
    // Items of one byte make the result a byte count, so a short read shows how far it got.
    return static_cast<std::uint32_t>(std::fread(destination, 1, length, m_handle));
}

std::uint32_t File::write(const void* source, std::uint32_t length)
{
    if (m_handle == nullptr || source == nullptr)
        return 0;
    return static_cast<std::uint32_t>(std::fwrite(source, 1, length, m_handle));
}

} // namespace zek::file
