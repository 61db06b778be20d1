#pragma once
// The game-server login ended (client queue).

#include "engine/event/Event.h"

namespace kren::event {

class TovLoginEvent : public zek::event::Event {
public:
    explicit TovLoginEvent(bool reconnect)
        : reconnect(reconnect)
    {
    }

    // The login reply asked to reconnect to a game.
    const bool reconnect;
};

} // namespace kren::event
