/*
 * Turns asynchronous signals into bytes that a loop can wait for. The first install() runs
 * installOnce(), which makes the pipe and then registers the handler; onQuitSignal() adds one byte
 * per signal, and take() drains them on the loop's side. The two descriptors are shared through
 * atomics and are not closed here, so they last as long as the process.
 */
#include "kren/platform/linux/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kren::platform::gnulinux {
namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

std::atomic<int> g_readFd { -1 };
std::atomic<int> g_writeFd { -1 };

void onQuitSignal(int signal)
{
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    // The interrupted code may be about to look at its own errno, which write can change.
    errno = saved;
}

bool installOnce()
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    g_readFd.store(ends[0]);
    g_writeFd.store(ends[1]);
    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    // The sigaction call stands before "&& all", so one failure does not skip the signals after
    // it.
    for (const int signal : kSignals)
        all = ::sigaction(signal, &action, nullptr) == 0 && all;
    return all;
}

} // namespace

bool QuitSignals::install()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = installOnce(); });
    return installed;
}

int QuitSignals::readFd()
{
    return g_readFd.load();
}

int QuitSignals::take()
{
    const int fd = g_readFd.load();
    if (fd < 0)
        return 0;
    int last = 0;
    unsigned char numbers[64];
    ssize_t count = 0;
    while ((count = ::read(fd, numbers, sizeof numbers)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0)
            last = numbers[count - 1];
    }
    return last;
}

} // namespace kren::platform::gnulinux
