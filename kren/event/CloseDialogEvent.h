#pragma once
// A table dialog closed; dispatched at once through the context.

#include "engine/event/Event.h"

#include <memory>
#include <utility>

namespace zek::level {
class Level;
}

namespace kren::event {

class CloseDialogEvent : public zek::event::Event {
public:
    explicit CloseDialogEvent(std::shared_ptr<zek::level::Level> dialog)
        : dialog(std::move(dialog))
    {
    }

    // The level of the dialog that closed.
    const std::shared_ptr<zek::level::Level> dialog;
};

} // namespace kren::event
