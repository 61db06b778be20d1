#pragma once
// Turns one toolkit mouse event into the engine's input events: a double-click
// gives DoubleClick then Down, a press Down, a release Up, a motion to a new
// integer viewport position Move (with the delta), and a wheel rotation an
// extra Wheel event. Keeps the last pointer position between events.

#include "engine/event/InputEvent.h"

#include <functional>
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/gdicmn.h>

namespace zek::platform::wx {

class InputTranslator {
public:
    using ToViewport = std::function<wxPoint(const wxPoint&)>;
    using Events = std::vector<std::shared_ptr<event::InputEvent>>;

    // `clientSize` is the canvas's client size in window pixels; `toViewport` maps
    // a window point into viewport units.
    Events translate(const wxMouseEvent& mouse, const wxSize& clientSize, const ToViewport& toViewport);

    wxPoint lastPointer() const { return m_lastPointer; }

private:
    wxPoint m_lastPointer { 0, 0 };
};

} // namespace zek::platform::wx
