#pragma once
// A page opened by an OpenUrlEvent closed; dispatched at once through the context, so the scene that
// asked for the page receives it in the same call.

#include "engine/event/Event.h"
#include "kren/event/OpenUrlEvent.h"

#include <memory>
#include <string>
#include <utility>

namespace kren::event {

class CloseUrlEvent : public zek::event::Event {
public:
    CloseUrlEvent(std::shared_ptr<const OpenUrlEvent> request, std::string lastAddress)
        : request(std::move(request))
        , lastAddress(std::move(lastAddress))
    {
    }

    // The address of the page the request opened.
    std::string getUrl() const { return request && request->request ? request->request->url : std::string(); }

    const std::shared_ptr<const OpenUrlEvent> request;
    // The last page that finished loading in the view.
    const std::string lastAddress;
};

} // namespace kren::event
