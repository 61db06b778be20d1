// The player-level master reply: every level of the list is read before the master changes, so a
// malformed reply (a level without one of its keys, or with a value of another type) leaves the master and
// the highest level as they were, posts no event, and the reply dispatch reports it as unreadable.

#include "kren/client/PlayerLevelStore.h"
#include "kren/client/ReplyMembers.h"
#include "kren/client/RixClient.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

namespace kren::client {

void RixClient::onLoadPlayerLevelMasters(server::Curl& request)
{
    auto levels = std::make_shared<PlayerLevelSet>();
    for (const nlohmann::json& element : reply::requiredArray(request.reply().at("body"), "level")) {
        reply::requiredObject(element, "a player level");
        levels->add(std::make_shared<PlayerLevel>(reply::requiredInt32(element, "id"),
            reply::requiredString(element, "name"), reply::requiredString(element, "short_name"),
            reply::requiredInt32(element, "type"), reply::requiredInt32(element, "param1"),
            reply::requiredInt32(element, "param2"), reply::requiredInt32(element, "subParam"),
            reply::requiredInt32(element, "notice"), reply::requiredInt32(element, "reward")));
    }
    m_playerLevelMaster->setLevels(std::move(levels));
    setMaxPlayerLevel(m_playerLevelMaster->getTopLevel());
    postEvent(std::make_shared<event::LoadPlayerLevelMasterEvent>());
}

} // namespace kren::client
