#pragma once
// The account was linked to the maker's account service (client queue).

#include "engine/event/Event.h"

namespace kren::event {

class VoskIdLinkEvent : public zek::event::Event {
public:
    VoskIdLinkEvent() = default;
};

} // namespace kren::event
