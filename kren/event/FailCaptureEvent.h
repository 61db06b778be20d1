#pragma once
// The camera capture could not open a camera (context queue).

#include "engine/event/Event.h"

namespace kren::event {

class FailCaptureEvent : public zek::event::Event {
public:
    FailCaptureEvent() = default;
};

} // namespace kren::event
