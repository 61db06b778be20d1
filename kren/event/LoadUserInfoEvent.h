#pragma once
// User information arrived (client queue).

#include "engine/event/Event.h"

#include <cstdint>

namespace kren::event {

class LoadUserInfoEvent : public zek::event::Event {
public:
    explicit LoadUserInfoEvent(int32_t flags)
        : flags(flags)
    {
    }

    // Bit 0 first load, bit 1 ranking key changed.
    const int32_t flags;
};

} // namespace kren::event
