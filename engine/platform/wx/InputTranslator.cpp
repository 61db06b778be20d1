/*
 * Builds engine events from one mouse event in two steps: at most one kind of button or motion
 * event, then a wheel event if the wheel turned. Both steps share the position, size and button
 * bits gathered first. The pointer position is remembered across calls, so events must arrive in
 * order for the deltas to be right.
 */
#include "engine/platform/wx/InputTranslator.h"

namespace zek::platform::wx {

namespace {

uint32_t buttonsOf(const wxMouseEvent& mouse)
{
    using event::InputEvent;
    const int reported = mouse.GetButton();
    uint32_t buttons = 0;
    // On a release the button no longer counts as down, so the reported button is added to let the
    // Up event still name it.
    if (mouse.LeftIsDown() || reported == wxMOUSE_BTN_LEFT) {
        buttons |= InputEvent::Left;
    }
    if (mouse.MiddleIsDown() || reported == wxMOUSE_BTN_MIDDLE) {
        buttons |= InputEvent::Middle;
    }
    if (mouse.RightIsDown() || reported == wxMOUSE_BTN_RIGHT) {
        buttons |= InputEvent::Right;
    }
    if (mouse.ControlDown()) {
        buttons |= InputEvent::Control;
    }
    if (mouse.ShiftDown()) {
        buttons |= InputEvent::Shift;
    }
    if (mouse.AltDown()) {
        buttons |= InputEvent::Alt;
    }
    return buttons;
}

} // namespace

InputTranslator::Events InputTranslator::translate(
    const wxMouseEvent& mouse, const wxSize& clientSize, const ToViewport& toViewport)
{
    using event::InputEvent;
    Events events;
    const wxPoint position = toViewport(mouse.GetPosition());

    auto base = std::make_shared<InputEvent>();
    base->width = clientSize.GetWidth();
    base->height = clientSize.GetHeight();
    base->x = static_cast<float>(position.x);
    base->y = static_cast<float>(position.y);
    base->buttons = buttonsOf(mouse);

    if (mouse.ButtonDClick()) {
        base->type = InputEvent::DoubleClick;
        events.push_back(base);
        // A copy, because the list already shares base and changing its type would turn the
        // DoubleClick into a second Down.
        auto down = std::make_shared<InputEvent>(*base);
        down->type = InputEvent::Down;
        events.push_back(std::move(down));
    } else if (mouse.ButtonDown()) {
        base->type = InputEvent::Down;
        events.push_back(base);
    } else if (mouse.ButtonUp()) {
        base->type = InputEvent::Up;
        // Button events leave dx and dy unset even if the pointer moved.
        events.push_back(base);
    } else if (position != m_lastPointer) {
        base->type = InputEvent::Move;
        base->dx = static_cast<float>(position.x - m_lastPointer.x);
        base->dy = static_cast<float>(position.y - m_lastPointer.y);
        events.push_back(base);
    }
    // Updated after button events too, so the next Move measures from the press or release and not
    // from an older motion.
    m_lastPointer = position;

    const int rotation = mouse.GetWheelRotation();
    const int delta = mouse.GetWheelDelta();
    // The delta check prevents a division by zero. A rotation of -60 with a delta of 120 gives
    // -0.5, so partial notches are kept.
    if (rotation != 0 && delta > 0) {
        auto wheel = std::make_shared<InputEvent>();
        wheel->type = InputEvent::Wheel;
        wheel->x = base->x;
        wheel->y = base->y;
        wheel->buttons = base->buttons;
        wheel->width = base->width;
        wheel->height = base->height;
        const float amount = static_cast<float>(rotation) / static_cast<float>(delta);
        if (mouse.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
            wheel->dx = amount;
        } else {
            wheel->dy = amount;
        }
        events.push_back(std::move(wheel));
    }
    return events;
}

} // namespace zek::platform::wx
