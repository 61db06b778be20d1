#pragma once
// The shop order check answered (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kren::event {

class PaymentStatusEvent : public zek::event::Event {
public:
    PaymentStatusEvent(int32_t status, std::string text)
        : status(status)
        , text(std::move(text))
    {
    }

    const int32_t status;
    const std::string text;
};

} // namespace kren::event
