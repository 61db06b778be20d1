#pragma once

// Runs the scripted HTTPS peer (tests/peers/web_server.py): writes the reply
// script, starts the peer with a fresh test authority, and reads back the
// requests it logged.

#include "PeerProcess.h"
#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class WebPeer {
public:
    enum class Trust { Trusted, Untrusted };

    // `session` ("DIVISOR:MASK") makes the peer check API requests against
    // their session key; `key` signs the others.
    explicit WebPeer(const nlohmann::json& replies, const std::string& key = std::string(),
        Trust trust = Trust::Trusted, const std::string& session = std::string())
    {
        std::vector<std::string> arguments { "--dir", m_dir.str(), "--script",
            m_dir.write("script.json", replies.dump()).string() };
        if (!key.empty()) {
            arguments.push_back("--key");
            arguments.push_back(key);
        }
        if (!session.empty()) {
            arguments.push_back("--session");
            arguments.push_back(session);
        }
        if (trust == Trust::Untrusted)
            arguments.push_back("--untrusted");
        m_process = std::make_unique<PeerProcess>(
            "web_server.py", arguments, (m_dir.path() / "peer-stderr.txt").string());
    }

    int port() const { return m_process->port(); }
    std::string url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(port()) + path;
    }
    // The authority that signed the peer's certificate (a trusted peer's).
    std::string caFile() const { return (m_dir.path() / "ca.pem").string(); }
    std::string errors() const { return m_process->errors(); }

    // Every request logged so far, in arrival order.
    std::vector<nlohmann::json> requests() const
    {
        std::vector<nlohmann::json> out;
        std::ifstream in(m_dir.path() / "requests.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (!entry.is_discarded())
                out.push_back(std::move(entry));
        }
        return out;
    }

private:
    TempDir m_dir;
    std::unique_ptr<PeerProcess> m_process;
};

} // namespace qvtest
