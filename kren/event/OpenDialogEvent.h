#pragma once
// Asks the screens to open a dialog of a kind (context queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kren::event {

class OpenDialogEvent : public zek::event::Event {
public:
    OpenDialogEvent(int32_t kind, std::string text1, std::string text2, std::string text3)
        : kind(kind)
        , text1(std::move(text1))
        , text2(std::move(text2))
        , text3(std::move(text3))
    {
    }

    const int32_t kind;
    const std::string text1;
    const std::string text2;
    const std::string text3;
};

} // namespace kren::event
