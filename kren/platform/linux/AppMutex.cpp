#include "kren/platform/linux/AppMutex.h"

#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/UserDirs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kren::platform::linux {
namespace {

constexpr std::size_t kMaxNameBytes = 250; // leaves room for ".lock" in a file name

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".."
        && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

AppMutex::AppMutex(std::string name, const std::string& folder)
    : platform::AppMutex(std::move(name))
{
    if (!isPlainFileName(this->name()) || !makeFolders(folder, 0755))
        return;
    const std::string path = folder + "/" + this->name() + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        m_fd = fd;
        return;
    }
    m_alreadyExists = errno == EWOULDBLOCK;
    ::close(fd);
}

AppMutex::~AppMutex()
{
    // Closing the only descriptor of the lock releases it.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kren::platform::linux

namespace kren::platform {

std::unique_ptr<AppMutex> makeAppMutex(std::string_view name)
{
    return std::make_unique<linux::AppMutex>(std::string(name), linux::appConfigDir());
}

} // namespace kren::platform
