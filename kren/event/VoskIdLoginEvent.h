#pragma once
// The account page produced a login token; dispatched at once.

#include "engine/event/Event.h"

#include <string>
#include <utility>

namespace kren::event {

class VoskIdLoginEvent : public zek::event::Event {
public:
    explicit VoskIdLoginEvent(std::string token)
        : token(std::move(token))
    {
    }

    // UTF-8, not empty.
    const std::string token;
};

} // namespace kren::event
