#pragma once
// The current scene should reload what it shows (the home screen: the own user information and every
// open ranking).

#include "engine/event/Event.h"

namespace kren::event {

class UpdateSightEvent : public zek::event::Event {
public:
    UpdateSightEvent() = default;
};

} // namespace kren::event
