/*
 * Builds wxMouseEvents by hand, passes them to an InputTranslator and checks the engine events
 * that come back. Each call also gets the client size and a flip function, so window y, which
 * grows downwards, comes out as height minus y. The translator remembers the last pointer position
 * between calls, and deltas and Move events depend on it. The order of translate calls within a
 * test therefore matters, and a case that needs a known start makes a new translator.
 */
#include "engine/platform/wx/InputTranslator.h"

#include <gtest/gtest.h>

using zek::event::InputEvent;
using zek::platform::wx::InputTranslator;

namespace {

const wxSize client { 800, 600 };

// The engine's default mapping: origin at the bottom left.
wxPoint flip(const wxPoint& p)
{
    return { p.x, client.GetHeight() - p.y };
}

wxMouseEvent mouse(wxEventType type, int x, int y)
{
    // A fresh wxMouseEvent has no button or modifier held, so a pressed button in the result comes
    // from the event type unless a test sets more.
    wxMouseEvent e(type);
    e.SetPosition({ x, y });
    return e;
}

} // namespace

TEST(InputTranslator, DoubleClickGivesDoubleClickThenDownAlike)
{
    InputTranslator translator;
    auto e = mouse(wxEVT_LEFT_DCLICK, 10, 100);
    e.SetShiftDown(true);
    const auto events = translator.translate(e, client, flip);
    // The pointer also jumps from its start position here, yet a press adds no Move, so exactly
    // two events come back.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->type, InputEvent::DoubleClick);
    EXPECT_EQ(events[1]->type, InputEvent::Down);
    // Two separate objects, so a change to one cannot show in the other.
    EXPECT_NE(events[0], events[1]);
    for (const auto& ev : events) {
        EXPECT_EQ(ev->x, 10.0f);
        EXPECT_EQ(ev->y, 500.0f);
        EXPECT_EQ(ev->buttons, InputEvent::Left | InputEvent::Shift);
        EXPECT_EQ(ev->width, 800);
        EXPECT_EQ(ev->height, 600);
    }
}

TEST(InputTranslator, PressReleaseAndButtonsHeld)
{
    struct Row {
        wxEventType type;
        bool rightHeld;
        bool control;
        int32_t expectedType;
        uint32_t expectedButtons;
    };
    // A release still names the button that went up, and a press adds the other buttons held:
    // middle down with right held gives both bits.
    const Row rows[] = {
        { wxEVT_LEFT_DOWN, false, false, InputEvent::Down, InputEvent::Left },
        { wxEVT_MIDDLE_DOWN, true, false, InputEvent::Down, InputEvent::Middle | InputEvent::Right },
        { wxEVT_RIGHT_UP, false, true, InputEvent::Up, InputEvent::Right | InputEvent::Control },
        { wxEVT_MIDDLE_DCLICK, false, false, InputEvent::DoubleClick, InputEvent::Middle },
    };
    for (const auto& row : rows) {
        InputTranslator translator;
        auto e = mouse(row.type, 5, 5);
        e.m_rightDown = row.rightHeld;
        e.SetControlDown(row.control);
        const auto events = translator.translate(e, client, flip);
        // A double click can give more than one event, so the count is left open and only the
        // first is checked.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0]->type, row.expectedType);
        EXPECT_EQ(events[0]->buttons, row.expectedButtons);
    }
}

TEST(InputTranslator, MotionOnlyToANewPositionWithTheDelta)
{
    InputTranslator translator;
    auto first = translator.translate(mouse(wxEVT_MOTION, 10, 590), client, flip);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->type, InputEvent::Move);
    // A new translator measures from (0, 0): y 590 flips to 10, so the first delta is (10, 10).
    EXPECT_EQ(first[0]->dx, 10.0f);
    EXPECT_EQ(first[0]->dy, 10.0f);
    EXPECT_TRUE(translator.translate(mouse(wxEVT_MOTION, 10, 590), client, flip).empty());
    auto next = translator.translate(mouse(wxEVT_MOTION, 13, 580), client, flip);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]->dx, 3.0f);
    // 580 flips to 20, and 20 - 10 = 10: moving up the window is positive.
    EXPECT_EQ(next[0]->dy, 10.0f);
    // Presses move the pointer too, without a Move event of their own.
    translator.translate(mouse(wxEVT_LEFT_DOWN, 50, 50), client, flip);
    EXPECT_EQ(translator.lastPointer(), wxPoint(50, 550));
}

TEST(InputTranslator, WheelIsAnEventOfItsOwn)
{
    InputTranslator translator;
    // Puts the pointer where the wheel event will be, so that no Move comes with it.
    translator.translate(mouse(wxEVT_MOTION, 20, 20), client, flip);
    auto e = mouse(wxEVT_MOUSEWHEEL, 20, 20);
    e.m_wheelRotation = -240;
    e.m_wheelDelta = 120;
    auto events = translator.translate(e, client, flip);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->type, InputEvent::Wheel);
    EXPECT_EQ(events[0]->dx, 0.0f);
    // Rotation divided by delta: -240 / 120 = -2 steps.
    EXPECT_EQ(events[0]->dy, -2.0f);
    EXPECT_EQ(events[0]->y, 580.0f);

    // Horizontal, at a new position: the Move comes first and keeps its delta.
    auto h = mouse(wxEVT_MOUSEWHEEL, 30, 20);
    h.m_wheelRotation = 60;
    h.m_wheelDelta = 120;
    h.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    events = translator.translate(h, client, flip);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->type, InputEvent::Move);
    EXPECT_EQ(events[0]->dx, 10.0f);
    EXPECT_EQ(events[1]->type, InputEvent::Wheel);
    EXPECT_EQ(events[1]->dx, 0.5f);
    EXPECT_EQ(events[1]->dy, 0.0f);

    // A zero delta is no wheel at all.
    auto bad = mouse(wxEVT_MOUSEWHEEL, 30, 20);
    bad.m_wheelRotation = 120;
    bad.m_wheelDelta = 0;
    // The position is the one of the last call, so there is no Move either and the list is empty.
    EXPECT_TRUE(translator.translate(bad, client, flip).empty());
}
