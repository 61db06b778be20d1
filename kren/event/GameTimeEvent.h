#pragma once
// The two arguments of the game server's "gametime" message (client queue).

#include "engine/event/Event.h"

#include <cstdint>

namespace kren::event {

class GameTimeEvent : public zek::event::Event {
public:
    GameTimeEvent(int64_t first, int64_t second)
        : first(first)
        , second(second)
    {
    }

    const int64_t first;
    const int64_t second;
};

} // namespace kren::event
