/*
 * Makes the game's client on request, giving it this context as a shared pointer and a fresh
 * secure socket.
 */
#include "kren/client/GameContext.h"

#include "kren/client/Client.h"
#include "kren/server/socket/SecureSocket.h"

namespace kren::client {

std::shared_ptr<framework::ContextClient> GameContext::createClient()
{
    return std::make_shared<Client>(std::static_pointer_cast<framework::Context>(self()),
        std::make_shared<server::socket::SecureSocket>());
}

} // namespace kren::client
