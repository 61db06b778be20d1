#pragma once
// A pointer event made by the canvas from a toolkit mouse event: position in
// viewport units, buttons and modifiers held, and for moves and wheels a delta.

#include "engine/event/Event.h"

#include <cstdint>

namespace zek::event {

class InputEvent : public Event {
public:
    enum Type : int32_t {
        Down = 1,
        Up = 2,
        DoubleClick = 3,
        Move = 4,
        Wheel = 5,
    };

    // Bits of `buttons`.
    static constexpr uint32_t Left = 1u << 0;
    static constexpr uint32_t Middle = 1u << 1;
    static constexpr uint32_t Right = 1u << 2;
    static constexpr uint32_t Control = 1u << 3;
    static constexpr uint32_t Shift = 1u << 4;
    static constexpr uint32_t Alt = 1u << 5;

    int32_t type = 0;
    uint32_t buttons = 0;
    // Position in viewport units (after the canvas's toViewport).
    float x = 0.0f;
    float y = 0.0f;
    // Move: change since the previous pointer report. Wheel: amount on its axis.
    float dx = 0.0f;
    float dy = 0.0f;
    // Client size of the canvas in window pixels when the event was made.
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace zek::event
