#pragma once
// Dispatched by the web view at the payment success address. Nothing receives it.

#include "engine/event/Event.h"

namespace kren::event {

class PaymentEvent : public zek::event::Event {
public:
    PaymentEvent() = default;
};

} // namespace kren::event
