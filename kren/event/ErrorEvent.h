#pragma once
// A failed web request or a game-server error, as its error record reads (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kren::event {

class ErrorEvent : public zek::event::Event {
public:
    ErrorEvent(int32_t kind, int32_t code, int32_t detail, std::string message, std::string title)
        : kind(kind)
        , code(code)
        , detail(detail)
        , message(std::move(message))
        , title(std::move(title))
    {
    }

    // 0 to 4 an error, 5 none.
    const int32_t kind;
    const int32_t code;
    const int32_t detail;
    // UTF-8.
    const std::string message;
    // UTF-8.
    const std::string title;
};

} // namespace kren::event
