#pragma once
// A login job or an account call ended (client queue). The login record is shared rather than
// copied so the event does not need the record's definition.

#include "engine/event/Event.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace kren::client {
class LoginParam;
}

namespace kren::event {

class LoginEvent : public zek::event::Event {
public:
    LoginEvent(uint32_t playerId, std::shared_ptr<const kren::client::LoginParam> login, bool ok)
        : playerId(playerId)
        , login(std::move(login))
        , ok(ok)
    {
    }

    // The web session's player id.
    const uint32_t playerId;
    // The request record of the login job.
    const std::shared_ptr<const kren::client::LoginParam> login;
    const bool ok;
};

} // namespace kren::event
