// The quit signals caught into the pipe: each of SIGTERM, SIGINT and SIGHUP is kept for the loop
// instead of ending the process, a burst wakes the reader once, and an empty pipe answers 0.

#include "kren/platform/linux/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace kren::platform::gnulinux {
namespace {

bool readable(int fd)
{
    pollfd entry { fd, POLLIN, 0 };
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(QuitSignals, EachQuitSignalWaitsInThePipeInsteadOfEndingTheProcess)
{
    ASSERT_TRUE(QuitSignals::install());
    ASSERT_TRUE(QuitSignals::install()); // a second call keeps the first pipe
    const int fd = QuitSignals::readFd();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(QuitSignals::take(), 0);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        // raise() runs the handler before it returns, on this thread.
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(readable(fd)) << signal;
        EXPECT_EQ(QuitSignals::take(), signal);
        EXPECT_FALSE(readable(fd)) << signal;
    }
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(QuitSignals::take(), SIGTERM); // the last one caught
    EXPECT_EQ(QuitSignals::take(), 0);
}

} // namespace
} // namespace kren::platform::gnulinux
