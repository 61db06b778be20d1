#pragma once
// Asks the context to send the game server the request to abort the table (route: context queue).

#include "engine/event/Event.h"

namespace kren::event {

class AbortBattleEvent : public zek::event::Event {
public:
    AbortBattleEvent() = default;
};

} // namespace kren::event
