#pragma once
// A purchase reply (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kren::event {

class PurchaseEvent : public zek::event::Event {
public:
    PurchaseEvent(int32_t code, std::string confirm, std::string result, bool check)
        : code(code)
        , confirm(std::move(confirm))
        , result(std::move(result))
        , check(check)
    {
    }

    const int32_t code;
    // Empty when absent.
    const std::string confirm;
    // Empty when absent.
    const std::string result;
    const bool check;
};

} // namespace kren::event
