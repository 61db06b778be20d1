#pragma once
// The web view finished loading a page; dispatched at once.

#include "engine/event/Event.h"

#include <string>
#include <utility>

namespace kren::event {

class LoadUrlEvent : public zek::event::Event {
public:
    explicit LoadUrlEvent(std::string address)
        : address(std::move(address))
    {
    }

    // UTF-8 address of the page.
    const std::string address;
};

} // namespace kren::event
