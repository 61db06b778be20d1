#pragma once
// The follow list was replaced (client queue).

#include "engine/event/Event.h"

namespace kren::event {

class UpdateFollowEvent : public zek::event::Event {
public:
    UpdateFollowEvent() = default;
};

} // namespace kren::event
