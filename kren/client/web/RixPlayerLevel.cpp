// The player-level master reply: every level of the list is read before the master changes, so a
// malformed reply (a level without one of its keys, or with a value of another type) leaves the master and
// the highest level as they were, posts no event, and the reply dispatch reports it as unreadable.

#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixReaders.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

namespace kren::client {

void RixClient::onLoadPlayerLevelMasters(server::Curl& request)
{
    auto levels = std::make_shared<PlayerLevelSet>();
    for (const nlohmann::json& element : member::requiredArray(request.reply().at("body"), "level")) {
        member::asObject(element);
        levels->add(std::make_shared<PlayerLevel>(member::requiredInt(element, "id"),
            member::requiredString(element, "name"), member::requiredString(element, "short_name"),
            member::requiredInt(element, "type"), member::requiredInt(element, "param1"),
            member::requiredInt(element, "param2"), member::requiredInt(element, "subParam"),
            member::requiredInt(element, "notice"), member::requiredInt(element, "reward")));
    }
    m_playerLevelMaster->setLevels(std::move(levels));
    setMaxPlayerLevel(m_playerLevelMaster->getTopLevel());
    postEvent(std::make_shared<event::LoadPlayerLevelMasterEvent>());
}

} // namespace kren::client
