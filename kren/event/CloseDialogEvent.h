#pragma once
// A table dialog closed; dispatched at once through the context.

#include "engine/event/Event.h"

#include <memory>
#include <utility>

namespace zek::framework {
class Component;
}

namespace kren::event {

class CloseDialogEvent : public zek::event::Event {
public:
    explicit CloseDialogEvent(std::shared_ptr<zek::framework::Component> dialog)
        : dialog(std::move(dialog))
    {
    }

    // The dialog that closed (a `kren::ui::Dialog`: its type, result and tag).
    const std::shared_ptr<zek::framework::Component> dialog;
};

} // namespace kren::event
