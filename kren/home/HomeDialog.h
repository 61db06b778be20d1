#pragma once
// What the home screen's dialogs share: events reach a dialog and its nodes only while its open bit is
// set; the title and header texts of the dialog levels that have them; and the close: a close
// button's press plays the close sound and press clip and, 0.2 s later on the home scene's blocking
// timers, the dialog closes its level, drops what it shows (`releaseContents`), clears the open bit and
// asks the scene to refresh. The delayed actions hold the dialog weakly and do nothing once it is gone.
//
// Threads: the frame thread only.

#include "kren/ui/UiLevel.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::event {
class Event;
}

namespace kren::home {

class IHomeUi;

class HomeDialog : public ui::UiLevel {
public:
    // The owner is the home UI; it outlives the dialog.
    explicit HomeDialog(IHomeUi* owner);

    // While closed nothing reaches the dialog or its nodes, not even the home UI's own opening.
    void dispatchEvent(std::shared_ptr<zek::event::Event> event) override;
    // Closes the level, drops what the dialog shows, clears the open bit and tells the home scene.
    void close();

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
    // Runs `action` 0.2 s from now on the home scene's blocking timers while the dialog still lives.
    void afterPressDelay(std::function<void()> action);
    // A close button's press: the close sound and press clip, the button leaves its level node (so it
    // takes no second click) and the dialog closes 0.2 s later.
    void closeAfterPress(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    // What a dialog drops when it closes (its rows); nothing here.
    virtual void releaseContents() { }

    // The home UI that made the dialog.
    IHomeUi* const m_owner;
};

} // namespace kren::home
