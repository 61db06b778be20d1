#pragma once

// The scripted secure game-server peer (tests/peers/secure_game_server.py):
// its own key stream, AES frames and RSA, driven by a script like the plain
// game-server peer.

#include "ScriptedPeer.h"

namespace qvtest {

class SecurePeer : public ScriptedPeer {
public:
    explicit SecurePeer(const std::string& script)
        : ScriptedPeer(script, "secure_game_server.py")
    {
    }
};

} // namespace qvtest
