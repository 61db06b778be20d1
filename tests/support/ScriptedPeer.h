#pragma once

// Runs a scripted game-server peer (tests/peers/game_server.py, or another
// peer that takes "--script FILE") as a child process: writes the script to
// a temporary file, starts the peer, reads the port it listens on, and
// collects its verdict.

#include "PeerProcess.h"
#include "TempDir.h"

#include <chrono>
#include <string>

namespace qvtest {

class ScriptedPeer {
public:
    explicit ScriptedPeer(const std::string& script, const std::string& peer = "game_server.py")
        : m_process(peer, { "--script", m_dir.write("script.txt", script).string() },
            (m_dir.path() / "peer-stderr.txt").string())
    {
    }

    // The port the peer listens on; 0 when it did not start.
    int port() const { return m_process.port(); }
    // Waits for the peer to end its script: true when every expectation held.
    bool finished(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        return m_process.finished(deadline);
    }
    // What the peer wrote to its standard error (its reason for a failure).
    std::string errors() const { return m_process.errors(); }

private:
    TempDir m_dir; // before the process: it holds the script and the error file
    PeerProcess m_process;
};

} // namespace qvtest
