#pragma once

// Runs the scripted binary-cache peer (tests/peers/binary_cache.py) as a child
// process on five consecutive loopback ports: writes its configuration (the
// shared constants of the given settings and a behaviour), starts it with an
// argument vector, reads its base port, and reads back the log of the
// datagrams it received.

#include "kren/bincache/Settings.h"

#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

class CachePeer {
public:
    struct Received {
        int port = 0;
        int type = -1; // -1: the datagram failed the check
        long index = -1;
    };

    explicit CachePeer(nlohmann::json behaviour = nlohmann::json::object(),
        const bincache::Settings& settings = bincache::Settings::defaults())
    {
        nlohmann::json config = behaviour;
        std::string table;
        for (std::uint8_t byte : settings.cipherTable) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            table += hex;
        }
        config["cipher_table"] = table;
        config["digest_text"] = settings.digestText;
        config["length_order"] = settings.lengthOrder == bincache::LengthOrder::BigEndian ? "big" : "little";
        config["initial_table"] = settings.cipherInitial;
        const std::string configPath = m_dir.write("config.json", config.dump()).string();
        m_logPath = (m_dir.path() / "received.jsonl").string();
        const std::string errorPath = (m_dir.path() / "peer-stderr.txt").string();

        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string peer = std::string(QV_SOURCE_DIR) + "/tests/peers/binary_cache.py";
        const char* argv[] = { "/usr/bin/python3", peer.c_str(), "--config", configPath.c_str(), "--log",
            m_logPath.c_str(), nullptr };
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_port = readPort(out[0]);
        ::close(out[0]);
    }

    ~CachePeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

    CachePeer(const CachePeer&) = delete;
    CachePeer& operator=(const CachePeer&) = delete;

    // The first of the five ports; 0 when the peer did not start.
    std::uint16_t port() const { return static_cast<std::uint16_t>(m_port); }

    // Every datagram logged so far, in arrival order.
    std::vector<Received> received() const
    {
        std::vector<Received> out;
        std::ifstream in(m_logPath);
        std::string line;
        while (std::getline(in, line)) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_discarded())
                continue; // a line still being written
            Received r;
            r.port = entry.value("port", 0);
            r.type = entry["type"].is_number() ? entry["type"].get<int>() : -1;
            r.index = entry["index"].is_number() ? entry["index"].get<long>() : -1;
            out.push_back(r);
        }
        return out;
    }

    // The chunk indices of the received packets of one type, in order.
    std::vector<long> indices(int type) const
    {
        std::vector<long> out;
        for (const Received& r : received()) {
            if (r.type == type)
                out.push_back(r.index);
        }
        return out;
    }

private:
    static int readPort(int fd)
    {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

    TempDir m_dir;
    std::string m_logPath;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace qvtest
