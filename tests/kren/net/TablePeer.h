#pragma once

// Runs the four-seat game-server peer (tests/peers/mahjong_table.py) as a
// child process, reads the port it listens on and collects its verdict: exit
// status 0 when every answer it received was legal.

#include "PeerProcess.h"
#include "TempDir.h"

#include <chrono>
#include <string>

namespace qvtest {

class TablePeer {
public:
    TablePeer(int hands, int seed)
        : m_process("mahjong_table.py", { "--hands", std::to_string(hands), "--seed", std::to_string(seed) },
            (m_dir.path() / "peer-stderr.txt").string())
    {
    }

    int port() const { return m_process.port(); }
    // Waits for the peer to end the game: true when every answer was legal.
    bool finished(std::chrono::milliseconds deadline) { return m_process.finished(deadline); }
    std::string errors() const { return m_process.errors(); }

private:
    TempDir m_dir;
    PeerProcess m_process;
};

} // namespace qvtest
