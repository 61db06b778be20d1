#pragma once
// Players met for the first time in follow and ranking replies (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <set>
#include <utility>

namespace kren::event {

class NewUserEvent : public zek::event::Event {
public:
    explicit NewUserEvent(std::set<uint32_t> ids)
        : ids(std::move(ids))
    {
    }

    const std::set<uint32_t> ids;
};

} // namespace kren::event
