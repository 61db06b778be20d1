#pragma once

// Runs the four-seat game-server peer (tests/peers/mahjong_table.py) as a
// child process with an argument vector, reads the port it listens on and
// collects its verdict: exit status 0 when every answer it received was legal.

#include "TempDir.h"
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

extern char** environ;

namespace qvtest {

class TablePeer {
public:
    TablePeer(int hands, int seed)
    {
        m_errorPath = (m_dir.path() / "peer-stderr.txt").string();
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, m_errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string peer = std::string(QV_SOURCE_DIR) + "/tests/peers/mahjong_table.py";
        const std::string handsText = std::to_string(hands);
        const std::string seedText = std::to_string(seed);
        const char* argv[] = { "/usr/bin/python3", peer.c_str(), "--hands", handsText.c_str(), "--seed",
            seedText.c_str(), nullptr };
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_port = readPort(out[0]);
        ::close(out[0]);
    }

    ~TablePeer()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

    TablePeer(const TablePeer&) = delete;
    TablePeer& operator=(const TablePeer&) = delete;

    int port() const { return m_port; }

    // Waits for the peer to end the game: true when every answer was legal.
    bool finished(std::chrono::milliseconds deadline)
    {
        if (m_pid <= 0) {
            return false;
        }
        const bool ended = waitFor(
            [&] {
                if (!m_exited && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                    m_exited = true;
                }
                return m_exited;
            },
            deadline);
        return ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }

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
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll(&entry, 1, 100) <= 0) {
                continue;
            }
            char buffer[64];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        if (text.rfind("port ", 0) != 0) {
            return 0;
        }
        return std::atoi(text.c_str() + 5);
    }

    TempDir m_dir;
    std::string m_errorPath;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_exited = false;
    int m_status = 0;
};

} // namespace qvtest
