#pragma once
// The player-level master is loaded (client queue).

#include "engine/event/Event.h"

namespace kren::event {

class LoadPlayerLevelMasterEvent : public zek::event::Event {
public:
    LoadPlayerLevelMasterEvent() = default;
};

} // namespace kren::event
