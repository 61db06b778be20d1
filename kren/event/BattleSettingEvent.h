#pragma once
// The table-display settings changed; the mask names which groups (bit 0 layout, bit 1 toggles, bit 2
// tenpai). Posted to the context's queue by the menus; read by the battle screen.

#include "engine/event/Event.h"

#include <cstdint>

namespace kren::event {

class BattleSettingEvent : public zek::event::Event {
public:
    explicit BattleSettingEvent(int32_t mask)
        : mask(mask)
    {
    }

    // The mask for a settings type: 0 layout, 1 toggles, 2 tenpai, 3 all three; any other type none.
    static constexpr int32_t maskForType(int32_t type)
    {
        switch (type) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 7;
        default:
            return 0;
        }
    }

    // Which settings groups changed.
    const int32_t mask;
};

} // namespace kren::event
