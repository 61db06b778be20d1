/*
 * Runs file operations through POSIX calls and turns their failures into false. Each public
 * function first converts its path into a local buffer and stops if that fails. Directory creation
 * recurses towards the root, and whole-file reading sizes its buffer from the file's metadata
 * before opening it.
 */
#include "engine/file/FileFunctions.h"

#include "engine/file/File.h"
#include "engine/file/NativePath.h"

#include <cerrno>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zek::file {

namespace {

// Tries the full path first and climbs only when a parent is missing. For "a/b/c" with only "a"
// present, the first mkdir fails with ENOENT, the inner call creates "a/b", and the second mkdir
// creates "c".
bool makeDirectoriesNative(const std::string& path, mode_t mode)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    const std::size_t cut = path.rfind('/');
    // No parent is left to create: the path is a single relative name or an entry directly under
    // the root.
    if (cut == std::string::npos || cut == 0)
        return false;
    if (!makeDirectoriesNative(path.substr(0, cut), mode))
        return false;
    return ::mkdir(path.c_str(), mode) == 0;
}

} // namespace

bool exists(std::string_view path)
{
    char native[kNativePathCapacity];
    if (toNativePath(path, native, sizeof native) == nullptr)
        return false;
    struct stat info { };
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return ::stat(native, &info) == 0;
}

bool makeDirectories(std::string_view path, int mode)
{
    char native[kNativePathCapacity];
    if (toNativePath(path, native, sizeof native) == nullptr)
        return false;
    std::string target(native);
    // "a/b/" names the same directory as "a/b"; without this the retry after
    // creating the parent would meet the directory it just made and fail.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return makeDirectoriesNative(target, static_cast<mode_t>(mode));
}

bool readAll(std::string_view path, std::vector<std::uint8_t>& bytes)
{
    char native[kNativePathCapacity];
    if (toNativePath(path, native, sizeof native) == nullptr)
        return false;
    struct stat info { };
    // Directories, pipes and devices are refused, since their size does not tell how many bytes a
    // read would give.
    if (::stat(native, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size <= 0
        || static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max())
        return false;
    const auto size = static_cast<std::uint32_t>(info.st_size);
    // Read into a fresh buffer so a failed read leaves the caller's bytes alone.
    std::vector<std::uint8_t> read(size);
    File file(path, "rb");
    // A file that failed to open reads 0 bytes, and size is at least 1 here, so this comparison
    // covers that case too.
    if (file.read(read.data(), size) != size)
        return false;
    bytes = std::move(read);
    return true;
}

bool remove(std::string_view path)
{
    char native[kNativePathCapacity];
    if (toNativePath(path, native, sizeof native) == nullptr)
        return false;
    return ::unlink(native) == 0;
}

} // namespace zek::file
