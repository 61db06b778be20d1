#pragma once
// One invitation, match notice or no-match notice from the game server, queued by the client until the
// scene has shown and closed its dialog.
//
// Threads: made and queued on the frame thread; the scene writes the show and close times there.

#include <cstdint>
#include <string>

namespace kren::client {

struct InviteBattle {
    static constexpr int32_t kInvite = 0;
    static constexpr int32_t kMatch = 1;
    static constexpr int32_t kNotMatch = 2;

    int32_t kind = kInvite;
    uint32_t notice = 0; // text id of the notice (the dialog type); 0 shows nothing
    uint32_t userId = 0; // the other player
    int32_t number = 0; // shown by the invitation dialog
    std::string key; // invitation key, echoed in "inviteok"
    int32_t area = 0; // area of the offered game
    int64_t received = 0; // context clock, seconds
    int64_t shown = 0; // steady clock, nanoseconds; 0 until shown
    int64_t closed = 0;
};

} // namespace kren::client
