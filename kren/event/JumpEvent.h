#pragma once
// Asks the context to change scenes (context queue): to no scene when the window closes, or back to
// the title, optionally forgetting the stored login.

#include "engine/event/Event.h"

#include <cstdint>

namespace kren::event {

class JumpEvent : public zek::event::Event {
public:
    static constexpr int32_t none = 0;
    static constexpr int32_t title = 1;
    static constexpr int32_t titleWithLogout = 2;

    explicit JumpEvent(int32_t kind)
        : kind(kind)
    {
    }

    const int32_t kind;
};

} // namespace kren::event
