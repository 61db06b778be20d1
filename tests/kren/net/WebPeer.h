#pragma once

// Runs the scripted HTTPS peer (tests/peers/web_server.py): writes the reply
// script, starts the peer with a fresh test authority and the faults asked
// for, and reads back the requests and happenings it logged.

#include "PeerProcess.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

class WebPeer {
public:
    enum class Trust { Trusted, Untrusted };

    struct Options {
        std::string key; // signs the account requests (and API requests without `session`)
        Trust trust = Trust::Trusted;
        std::string session; // "DIVISOR:MASK": API requests are checked against their session key
        std::string platform; // the header "platform" it accepts; empty: "pc"
        std::optional<int> firstNo; // the first "no" it accepts; none: 0
        std::string certHost; // the only name the certificate holds; empty: 127.0.0.1 and localhost
        bool expired = false; // the certificate expired yesterday
        bool refuseUntilOpened = false; // connections are refused until open() is called
        // Pages it serves to a browser's GET: request path (with its query) to {"status", "headers",
        // "text"}; other paths get 404.
        nlohmann::json pages = nlohmann::json::object();
    };

    // `session` ("DIVISOR:MASK") makes the peer check API requests against
    // their session key; `key` signs the others.
    explicit WebPeer(const nlohmann::json& replies, const std::string& key = std::string(),
        Trust trust = Trust::Trusted, const std::string& session = std::string())
        : WebPeer(replies, Options { key, trust, session, {}, {}, {}, false, false })
    {
    }

    WebPeer(const nlohmann::json& replies, const Options& options)
    {
        std::vector<std::string> arguments { "--dir", m_dir.str(), "--script",
            m_dir.write("script.json", replies.dump()).string() };
        if (!options.key.empty())
            arguments.insert(arguments.end(), { "--key", options.key });
        if (!options.session.empty())
            arguments.insert(arguments.end(), { "--session", options.session });
        if (!options.platform.empty())
            arguments.insert(arguments.end(), { "--platform", options.platform });
        if (options.firstNo)
            arguments.insert(arguments.end(), { "--first-no", std::to_string(*options.firstNo) });
        if (!options.certHost.empty())
            arguments.insert(arguments.end(), { "--cert-host", options.certHost });
        if (options.expired)
            arguments.push_back("--expired");
        if (options.trust == Trust::Untrusted)
            arguments.push_back("--untrusted");
        if (!options.pages.empty())
            arguments.insert(
                arguments.end(), { "--pages", m_dir.write("pages.json", options.pages.dump()).string() });
        if (options.refuseUntilOpened)
            arguments.insert(arguments.end(), { "--listen-on", (m_dir.path() / "open").string() });
        m_process = std::make_unique<PeerProcess>(
            "web_server.py", arguments, (m_dir.path() / "peer-stderr.txt").string());
    }

    // Lets a peer made with refuseUntilOpened listen; true once it does.
    bool open()
    {
        m_dir.write("open", "");
        const auto listening = m_dir.path() / "open.listening";
        return waitFor([&] { return std::filesystem::exists(listening); }, std::chrono::seconds(20));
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
    std::vector<nlohmann::json> requests() const { return readLines("requests.jsonl"); }
    // The paths of the pages a browser asked for, in arrival order.
    std::vector<std::string> pageRequests() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : readLines("pages.jsonl"))
            paths.push_back(entry.value("path", ""));
        return paths;
    }
    // What else happened (how a silent reply ended), in order.
    std::vector<nlohmann::json> events() const { return readLines("events.jsonl"); }

private:
    std::vector<nlohmann::json> readLines(const char* name) const
    {
        std::vector<nlohmann::json> out;
        std::ifstream in(m_dir.path() / name);
        std::string line;
        while (std::getline(in, line)) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (!entry.is_discarded())
                out.push_back(std::move(entry));
        }
        return out;
    }

    TempDir m_dir;
    std::unique_ptr<PeerProcess> m_process;
};

} // namespace qvtest
