/*
 * Supplies the concrete client and scenes that the framework asks its context for. For the kinds
 * handled here, each call builds a new object and hands it over by shared pointer, and this class
 * keeps no reference to it. Only the battle scene is given the area number.
 */
#include "kren/GameContext.h"

#include "kren/battle/BattleSight.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Option.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"
#include "kren/title/LogoSight.h"
#include "kren/title/TitleSight.h"

namespace kren {

GameContext::GameContext(std::unique_ptr<framework::Option> option, SteadyClock steadyClock)
    : Context(std::move(option), std::move(steadyClock))
{
}

std::shared_ptr<framework::ContextClient> GameContext::createClient()
{
    // The socket and the login share the connection's settings with the game server.
    const server::ServerSettings settings = getOption().serverSettings();
    // The same settings copy goes to the socket and to the client, so the two can't disagree about
    // the server.
    return std::make_shared<client::Client>(std::static_pointer_cast<framework::Context>(self()),
        std::make_shared<server::socket::SecureSocket>(settings), client::Client::WebServiceFactory {},
        settings);
}

std::shared_ptr<zek::sight::Sight> GameContext::createSight(SightKind kind, int32_t area)
{
    const auto context = std::static_pointer_cast<framework::Context>(self());
    switch (kind) {
    case SightKind::logo:
        return std::make_shared<title::LogoSight>(context);
    case SightKind::title:
        return std::make_shared<title::TitleSight>(context);
    case SightKind::home:
        return std::make_shared<home_v2::HomeSight>(context);
    case SightKind::battle:
        return std::make_shared<battle::BattleSight>(context, area);
    // Kinds without a case here, with their area, are left to the base class.
    default:
        return framework::Context::createSight(kind, area);
    }
}

} // namespace kren
