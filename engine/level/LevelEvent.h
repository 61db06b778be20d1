#pragma once
// The event that opens or closes the nodes of a level subtree.

#include "engine/event/Event.h"

#include <cstdint>

namespace zek::level {

class LevelEvent : public event::Event {
public:
    static constexpr std::int32_t open = 0;
    static constexpr std::int32_t close = 1;

    explicit LevelEvent(std::int32_t kind)
        : m_kind(kind)
    {
    }

    std::int32_t kind() const { return m_kind; }

private:
    std::int32_t m_kind;
};

} // namespace zek::level
