#pragma once
// A web picture download succeeded (client queue).

#include "engine/event/Event.h"

#include <memory>
#include <string>
#include <utility>

namespace kren::client {
class WebImage;
}

namespace kren::event {

class WebImageEvent : public zek::event::Event {
public:
    WebImageEvent(std::string key, std::shared_ptr<kren::client::WebImage> image)
        : key(std::move(key))
        , image(std::move(image))
    {
    }

    // The key the request was made with.
    const std::string key;
    const std::shared_ptr<kren::client::WebImage> image;
};

} // namespace kren::event
