/*
 * Picks a folder for the single-instance lock and holds the lock there through an open file
 * descriptor. makeAppMutex first has chooseLockPlace try the settings, runtime and fallback
 * folders in that order, then builds the lock object on the folder found. What counts is the
 * kernel's lock on the open file, not the file's existence, so a lock file left behind by an
 * earlier run blocks nobody.
 */
#include "kren/platform/linux/AppMutex.h"

#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/UserDirs.h"
#include "tov/Logger.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kren::platform::gnulinux {
namespace {

// With the five bytes of ".lock" the longest name comes to 255, the usual limit for a Linux file
// name.
constexpr std::size_t kMaxNameBytes = 250; // leaves room for ".lock" in a file name

bool isPlainFileName(const std::string& name)
{
    // A zero byte is refused because c_str() would end the path there.
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".."
        && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isFolder(const std::string& path)
{
    struct stat status { };
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A folder below a shared place such as /tmp is only trusted when it is the
// user's own and closed to everyone else.
bool isPrivateFolder(const std::string& path, uid_t uid)
{
    // lstat looks at the entry itself, so a symbolic link fails the folder test.
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid
        && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

LockPlace chooseLockPlace(const std::string& settingsFolder, const std::string& runtimeFolder,
    const std::string& fallbackBase, uid_t uid)
{
    LockPlace place;
    // Creating a file in a folder needs both write and search permission on it.
    if (makeFolders(settingsFolder, 0755) && ::access(settingsFolder.c_str(), W_OK | X_OK) == 0) {
        place.folder = settingsFolder;
        place.settingsWritable = true;
        return place;
    }
    if (isFolder(runtimeFolder)) {
        place.folder = runtimeFolder;
        return place;
    }
    const std::string own = fallbackBase + "/vosk-Quorvane-" + std::to_string(uid);
    ::mkdir(own.c_str(), 0700);
    // The mkdir result is not looked at: a folder from an earlier run makes it fail, and this
    // check decides either way. For uid 1000 the path ends in "-1000".
    if (isPrivateFolder(own, uid))
        place.folder = own;
    return place;
}

AppMutex::AppMutex(std::string name, const std::string& folder)
    : platform::AppMutex(std::move(name))
{
    // Each early return leaves the object without a lock and alreadyExists() false.
    if (!isPlainFileName(this->name()) || !makeFolders(folder, 0755))
        return;
    const std::string path = folder + "/" + this->name() + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    int locked = -1;
    do {
        // A signal can interrupt the call, which is then repeated; a lock held elsewhere fails at
        // once instead of waiting.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        m_fd = fd;
        return;
    }
    // Read before close, which may change errno.
    m_alreadyExists = errno == EWOULDBLOCK;
    ::close(fd);
}

AppMutex::~AppMutex()
{
    // Closing the only descriptor of the lock releases it.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kren::platform::gnulinux

namespace kren::platform {

std::unique_ptr<AppMutex> makeAppMutex(std::string_view name)
{
    const std::string settings = gnulinux::appConfigDir();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable becomes an empty text, which isFolder rejects, so the choice moves on to
    // /tmp.
    const gnulinux::LockPlace place
        = gnulinux::chooseLockPlace(settings, runtime ? runtime : "", "/tmp", ::getuid());
    if (!place.settingsWritable) {
        const std::string where = place.folder.empty()
            ? std::string("no single-instance lock can be taken")
            : "the single-instance lock is kept in " + place.folder;
        tov::Logger(tov::Logger::kWarn)
            .write(tov::Logger::kWarn,
                "the settings folder " + settings + " cannot be written: settings are not saved; " + where);
    }
    // The base class answers that no other process held the lock, so start-up goes on without one.
    if (place.folder.empty())
        return std::make_unique<AppMutex>(std::string(name));
    return std::make_unique<gnulinux::AppMutex>(std::string(name), place.folder);
}

} // namespace kren::platform
