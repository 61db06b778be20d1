#pragma once

// An X server of the test's own (Xvfb, started with an argument vector),
// made the process's DISPLAY while the object lives. A test that reads a
// program's window back or clicks into it needs a screen no other test
// draws on: on a shared server another test's window may cover it, and
// the covered part of the window reads back as whatever covers it.

#include "WaitFor.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

class PrivateDisplay {
public:
    // `screen` is Xvfb's screen geometry, "WxHxDepth".
    explicit PrivateDisplay(const std::string& screen = "1920x1080x24")
    {
        if (const char* previous = std::getenv("DISPLAY"))
            m_previous = previous;
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        // Xvfb writes the display number it chose to the descriptor it is given, once it accepts
        // clients; a number of our own could clash with a server another test started.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(pipeFds[1]);
        std::vector<const char*> argv { "/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
            screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr };
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (m_pid > 0)
            m_name = readDisplay(pipeFds[0]);
        ::close(pipeFds[0]);
        if (!m_name.empty())
            ::setenv("DISPLAY", m_name.c_str(), 1);
    }

    ~PrivateDisplay()
    {
        if (m_previous)
            ::setenv("DISPLAY", m_previous->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            if (!waitFor(
                    [&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::seconds(10))) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return m_name; }

private:
    static std::string readDisplay(int fd)
    {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll(&entry, 1, 200) <= 0)
                continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1)
                break;
            if (c == '\n')
                return number.empty() ? std::string() : ":" + number;
            number += c;
        }
        return {};
    }

    pid_t m_pid = -1;
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace qvtest
