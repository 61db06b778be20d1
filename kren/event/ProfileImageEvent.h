#pragma once
// A player's profile picture arrived; empty when the player has none (client queue).

#include "engine/event/Event.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace kren::render {
class Image;
}

namespace kren::event {

class ProfileImageEvent : public zek::event::Event {
public:
    ProfileImageEvent(uint32_t playerId, std::shared_ptr<kren::render::Image> image)
        : playerId(playerId)
        , image(std::move(image))
    {
    }

    const uint32_t playerId;
    // Empty when the player has none.
    const std::shared_ptr<kren::render::Image> image;
};

} // namespace kren::event
