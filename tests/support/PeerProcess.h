#pragma once

// A scripted peer (a Python program under tests/peers) run as a child
// process: started with an argument vector, its standard error kept in a
// file, the port it listens on read from its first line "port <n>", and
// killed when the object goes away.

#include "WaitFor.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

class PeerProcess {
public:
    // `peer` is a file name below tests/peers; `errorPath` receives its
    // standard error.
    PeerProcess(const std::string& peer, const std::vector<std::string>& arguments, std::string errorPath)
        : m_errorPath(std::move(errorPath))
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, m_errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string program = std::string(QV_SOURCE_DIR) + "/tests/peers/" + peer;
        std::vector<const char*> argv { "/usr/bin/python3", program.c_str() };
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (m_pid > 0)
            m_port = readPort(out[0]);
        ::close(out[0]);
    }

    ~PeerProcess()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The port the peer listens on; 0 when it did not start.
    int port() const { return m_port; }

    // Waits for the peer to end by itself: true when it exited with 0.
    bool finished(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        if (m_pid <= 0)
            return false;
        const bool ended = waitFor(
            [&] {
                int status = 0;
                if (!m_exited && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_exited = true;
                    m_status = status;
                }
                return m_exited;
            },
            deadline);
        return ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }

    // What the peer wrote to its standard error.
    std::string errors() const
    {
        std::ifstream in(m_errorPath);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static int readPort(int fd)
    {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        if (text.rfind("port ", 0) != 0)
            return 0;
        return std::atoi(text.c_str() + 5);
    }

    std::string m_errorPath;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_exited = false;
    int m_status = 0;
};

} // namespace qvtest
