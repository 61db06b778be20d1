/*
 * Maps registry keys to folders and string values to files below one root. Each operation first
 * passes its key through keyFolder(), which checks the names one by one and builds the path, and
 * value names go through isAllowedName() as well; the file system is touched only after that.
 * Reading and writing are left to the helpers of AtomicFile, with the same size limit and UTF-8
 * check in both directions. No state is kept besides the root, so each call sees the disk as it is
 * at that moment.
 */
#include "kren/platform/linux/store/Registry.h"

#include "engine/util/Utf8.h"
#include "kren/platform/linux/store/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kren::platform::gnulinux {
namespace {

using zek::util::isValidUtf8;

constexpr std::array<std::string_view, 5> kRoots = { "HKLM", "HKCU", "HKCR", "HKU", "HKCC" };
// A registry name is at most 255 characters; the file system agrees.
constexpr std::size_t kMaxNameBytes = 255;
// Marks the temporary files of atomic writes, which are not values.
constexpr std::string_view kTemporaryMark = ".tmp-";

// One name of a key path or a value name: UTF-8, no "/" or control
// character, not "." or "..", and not shaped like a temporary file.
bool isAllowedName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    // The mark is refused anywhere in a name, so a temporary file left by an interrupted write
    // cannot be read, written or deleted as a value.
    if (name.find(kTemporaryMark) != std::string_view::npos)
        return false;
    for (char c : name) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative; without
        // the cast they would count as control characters.
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return isValidUtf8(name);
}

bool isDirectory(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string Registry::defaultRoot()
{
    const char* root = std::getenv("QUORVANE_REGISTRY_ROOT");
    if (root != nullptr && root[0] != '\0')
        return root;
    return "/var/lib/vosk/registry";
}

Registry::Registry(std::string root)
    : m_root(std::move(root))
{
    // "/srv/reg//" becomes "/srv/reg", while a root of "/" alone keeps its slash and does not turn
    // into the empty root that keyFolder() refuses.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

std::optional<std::string> Registry::keyFolder(std::string_view key) const
{
    if (m_root.empty())
        return std::nullopt;
    std::string folder = m_root;
    bool first = true;
    // For "HKLM\SOFTWARE" the first round finds the backslash at 4, appends "/HKLM" and goes on at
    // 5; the second finds none, appends "/SOFTWARE" and ends. An empty key, a doubled backslash or
    // one at the end yields an empty name, which isAllowedName() refuses.
    for (std::size_t start = 0;;) {
        const std::size_t end = key.find('\\', start);
        const std::string_view name
            = key.substr(start, end == std::string_view::npos ? key.npos : end - start);
        if (!isAllowedName(name))
            return std::nullopt;
        // Only the first name has to be a root, and the comparison is exact, so "hklm" is refused.
        if (first && std::find(kRoots.begin(), kRoots.end(), name) == kRoots.end())
            return std::nullopt;
        first = false;
        folder += '/';
        folder += name;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return folder;
}

std::optional<std::string> Registry::valueFile(std::string_view key, std::string_view valueName) const
{
    std::optional<std::string> folder = keyFolder(key);
    if (!folder || !isAllowedName(valueName))
        return std::nullopt;
    return *folder + "/" + std::string(valueName);
}

std::optional<std::string> Registry::readString(std::string_view key, std::string_view valueName) const
{
    const std::optional<std::string> file = valueFile(key, valueName);
    if (!file)
        return std::nullopt;
    std::optional<std::string> text = readFileCapped(*file, kMaxValueBytes);
    if (!text || !isValidUtf8(*text))
        return std::nullopt;
    return text;
}

bool Registry::writeString(std::string_view key, std::string_view valueName, std::string_view text) const
{
    // All checks come before makeFolders(), so a refused write leaves no new folders behind.
    // Folders made for a write that fails later do stay.
    const std::optional<std::string> folder = keyFolder(key);
    if (!folder || !isAllowedName(valueName) || text.size() > kMaxValueBytes || !isValidUtf8(text))
        return false;
    if (!makeFolders(*folder, 0755))
        return false;
    return writeFileAtomically(*folder + "/" + std::string(valueName), text, 0644);
}

bool Registry::deleteValue(std::string_view key, std::string_view valueName) const
{
    const std::optional<std::string> file = valueFile(key, valueName);
    if (!file)
        return false;
    struct stat status { };
    // lstat does not follow links, so a symbolic link is refused here, as is the folder of a
    // sub-key that has the value's name.
    if (::lstat(file->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return ::unlink(file->c_str()) == 0;
}

bool Registry::keyExists(std::string_view key) const
{
    const std::optional<std::string> folder = keyFolder(key);
    return folder && isDirectory(*folder);
}

bool Registry::createKey(std::string_view key) const
{
    const std::optional<std::string> folder = keyFolder(key);
    return folder && makeFolders(*folder, 0755);
}

bool Registry::deleteKey(std::string_view key) const
{
    const std::optional<std::string> folder = keyFolder(key);
    if (!folder)
        return false;
    DIR* listing = ::opendir(folder->c_str());
    if (listing == nullptr)
        return false;
    // Names are gathered first and removed after the listing, so a key found to have a sub-key
    // keeps all its values. They are copied because the next readdir call may overwrite the entry.
    std::vector<std::string> values;
    bool hasSubKey = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (isDirectory(*folder + "/" + name)) {
            hasSubKey = true;
            break;
        }
        values.push_back(name);
    }
    ::closedir(listing);
    if (hasSubKey)
        return false;
    // Results of unlink are not looked at one by one: a file that stays makes rmdir fail on the
    // non-empty folder, and the caller gets false. Left-over temporary files are removed too,
    // since names are not checked here.
    for (const std::string& name : values)
        ::unlink((*folder + "/" + name).c_str());
    return ::rmdir(folder->c_str()) == 0;
}

} // namespace kren::platform::gnulinux
