#pragma once

// Runs the scripted binary-cache peer (tests/peers/binary_cache.py) as a child
// process on five consecutive loopback ports: writes its configuration (the
// shared constants of the given settings and a behaviour), starts it with an
// argument vector, reads its base port, and reads back the log of the
// datagrams it received.

#include "kren/bincache/Settings.h"

#include "PeerProcess.h"
#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

        m_process = std::make_unique<PeerProcess>("binary_cache.py",
            std::vector<std::string> { "--config", configPath, "--log", m_logPath }, errorPath);
    }

    CachePeer(const CachePeer&) = delete;
    CachePeer& operator=(const CachePeer&) = delete;

    // The first of the five ports; 0 when the peer did not start.
    std::uint16_t port() const { return static_cast<std::uint16_t>(m_process->port()); }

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
    TempDir m_dir;
    std::string m_logPath;
    std::unique_ptr<PeerProcess> m_process;
};

} // namespace qvtest
