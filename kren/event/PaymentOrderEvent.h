/*
 * Carries the order's id and its three page addresses as strings the event owns, fixed once it is
 * built.
 */
#pragma once
// A shop order was placed (client queue).

#include "engine/event/Event.h"

#include <string>
#include <utility>

namespace kren::event {

class PaymentOrderEvent : public zek::event::Event {
public:
    // All four parameters are strings, so swapped arguments still compile; keep the order id,
    // start, success, failure.
    PaymentOrderEvent(std::string paymentId, std::string startAddress, std::string successAddress,
        std::string failureAddress)
        : paymentId(std::move(paymentId))
        , startAddress(std::move(startAddress))
        , successAddress(std::move(successAddress))
        , failureAddress(std::move(failureAddress))
    {
    }

    const std::string paymentId;
    const std::string startAddress;
    const std::string successAddress;
    const std::string failureAddress;
};

} // namespace kren::event
