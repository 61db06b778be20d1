#pragma once
// The error dialog closed; carries a copy of the error it showed. Dispatched at once.

#include "engine/event/Event.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kren::event {

class CloseErrorEvent : public zek::event::Event {
public:
    CloseErrorEvent(int32_t kind, int32_t code, int32_t detail, std::string message, std::string title)
        : kind(kind)
        , code(code)
        , detail(detail)
        , message(std::move(message))
        , title(std::move(title))
    {
    }

    const int32_t kind;
    const int32_t code;
    const int32_t detail;
    // UTF-8.
    const std::string message;
    // UTF-8.
    const std::string title;
};

} // namespace kren::event
