#pragma once

// The outcome of a web request or a game-server error: kind 0 to 4 is an
// error of that kind, 5 none. Its code text, shown to the player, is the
// kind's letter from "FUNCR", the code and the detail in two digits
// ("F307", "N000", "U003").

#include <cstdint>
#include <string>

namespace kren::server {

struct ErrorInfo {
    static constexpr int kKindTransport = 0; // F: refused, maintenance, unreadable reply
    static constexpr int kKindServer = 1; // U: the game server's error, or reconnecting gave up
    static constexpr int kKindNoReply = 2; // N
    static constexpr int kKindC = 3;
    static constexpr int kKindR = 4;
    static constexpr int kKindNone = 5;

    ErrorInfo() = default;
    ErrorInfo(int kind, int code, int detail)
        : kind(kind)
        , code(code)
        , detail(detail)
    {
    }
    ErrorInfo(int kind, int code, int detail, std::string message, std::string title)
        : kind(kind)
        , code(code)
        , detail(detail)
        , message(std::move(message))
        , title(std::move(title))
    {
    }

    bool isValid() const { return kind >= 0 && kind < kKindNone; }
    // Empty for a kind outside 0 to 4.
    std::string codeText() const;

    int kind = kKindNone;
    int code = 0;
    int detail = 0;
    std::string message;
    std::string title;
};

} // namespace kren::server
