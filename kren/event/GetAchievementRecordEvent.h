/*
 * Pairs a player id with a shared handle to that player's records, so posting the event copies no
 * record data.
 */
#pragma once
// A player's achievement records arrived (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace kren::client {
class AchievementRecordSet;
}

namespace kren::event {

class GetAchievementRecordEvent : public zek::event::Event {
public:
    GetAchievementRecordEvent(uint32_t playerId, std::shared_ptr<kren::client::AchievementRecordSet> records)
        : playerId(playerId)
        , records(std::move(records))
    {
    }

    const uint32_t playerId;
    // The pointer is fixed but the set it points to is not const, so holders see later changes.
    const std::shared_ptr<kren::client::AchievementRecordSet> records;
};

} // namespace kren::event
