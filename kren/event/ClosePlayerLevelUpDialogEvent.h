#pragma once
// The player-level-up dialog closed (route: context queue).

#include "engine/event/Event.h"

namespace kren::event {

class ClosePlayerLevelUpDialogEvent : public zek::event::Event {
public:
    ClosePlayerLevelUpDialogEvent() = default;
};

} // namespace kren::event
