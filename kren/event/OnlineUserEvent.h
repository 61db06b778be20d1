#pragma once
// Players who came online and went offline (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <set>
#include <utility>

namespace kren::event {

class OnlineUserEvent : public zek::event::Event {
public:
    OnlineUserEvent(std::set<uint32_t> online, std::set<uint32_t> offline)
        : online(std::move(online))
        , offline(std::move(offline))
    {
    }

    const std::set<uint32_t> online;
    const std::set<uint32_t> offline;
};

} // namespace kren::event
