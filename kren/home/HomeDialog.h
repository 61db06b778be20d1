#pragma once
// What the home screen's dialogs share: events reach a dialog and its nodes only while its open bit is
// set, and the title and header texts of the dialog levels that have them.
//
// Threads: the frame thread only.

#include "kren/ui/UiLevel.h"

#include <cstdint>
#include <memory>

namespace kren::event {
class Event;
}

namespace kren::home {

class HomeDialog : public ui::UiLevel {
public:
    using ui::UiLevel::UiLevel;

    // While closed nothing reaches the dialog or its nodes, not even the home UI's own opening.
    void dispatchEvent(std::shared_ptr<zek::event::Event> event) override;

protected:
    struct OpenEvent {
        // The dialog, held while the caller handles the event.
        std::shared_ptr<void> keep;
        // The game's event, empty for any other.
        std::shared_ptr<event::Event> event;
    };
    // An event of the open dialog, after its nodes had it; nothing while closed.
    OpenEvent passToNodes(const std::shared_ptr<zek::event::Event>& event);
    // The title gets the title's text, the caption's two lines the two texts (ui::window).
    void setTitleAndHeader(uint32_t headerFirstText, uint32_t headerSecondText);
};

} // namespace kren::home
