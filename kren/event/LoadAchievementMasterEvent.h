#pragma once
// The achievement master is loaded (client queue).

#include "engine/event/Event.h"

namespace kren::event {

class LoadAchievementMasterEvent : public zek::event::Event {
public:
    LoadAchievementMasterEvent() = default;
};

} // namespace kren::event
