#pragma once
// The client's two offer counters, each at least 0 (client queue).

#include "engine/event/Event.h"

#include <cstdint>

namespace kren::event {

class OfferedEvent : public zek::event::Event {
public:
    OfferedEvent(int32_t first, int32_t second)
        : first(first)
        , second(second)
    {
    }

    const int32_t first;
    const int32_t second;
};

} // namespace kren::event
