// The achievement replies: the master list into the achievement store, and one player's records linked to
// their masters (the own player's also merged into the store). A malformed reply (a record without one of
// its keys or with a value of another type, a player id that is no decimal text, a missing list) throws
// before the store changes or an event is posted, and the reply dispatch reports it as unreadable.

#include "kren/client/records/AchievementModel.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/client/web/WebService.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/server/Curl.h"
#include "kren/server/JsonReader.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace kren::client {

namespace {

using nlohmann::json;

std::shared_ptr<Achievement> readMaster(const json& entry)
{
    const server::JsonReader reader(entry);
    return std::make_shared<Achievement>(reader.getInt("id"), reader.getString("name"),
        reader.getString("description"), reader.getInt("grade"), reader.getInt("icon"),
        reader.getInt("order"), reader.getInt("secret") != 0, reader.getInt("repeatable") != 0,
        reader.getInt("type"), reader.getString("param1"), reader.getString("param2"),
        reader.getString("param3"), reader.getInt("reward"));
}

// Text as it is, a number as the decimal text of its integer value, anything else empty.
std::string readProgress(const json& entry)
{
    if (!entry.contains("progress"))
        throw std::invalid_argument("an achievement record without progress");
    const json& value = entry.at("progress");
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_unsigned())
        return std::to_string(value.get<uint64_t>());
    if (value.is_number())
        return std::to_string(member::requiredInt64(entry, "progress"));
    return {};
}

std::shared_ptr<AchievementRecord> readRecord(const json& entry)
{
    member::asObject(entry);
    return std::make_shared<AchievementRecord>(member::requiredInt(entry, "id"),
        member::optionalDate(entry, "activeDate", true), member::requiredInt(entry, "count"),
        readProgress(entry), member::optionalDate(entry, "initDate", true),
        member::requiredString(entry, "initGameId"), member::requiredInt(entry, "initSerial"),
        member::optionalDate(entry, "date", true), member::requiredString(entry, "gameid"),
        member::requiredInt(entry, "serial"));
}

} // namespace

void RixClient::onLoadAchievement(server::Curl& request)
{
    auto masters = std::make_shared<AchievementSet>();
    for (const json& entry : member::requiredArray(request.reply().at("body"), "achievements")) {
        masters->add(readMaster(entry));
    }
    m_achievementStore->setMasters(std::move(masters));
    postEvent(std::make_shared<event::LoadAchievementMasterEvent>());
}

void RixClient::onGetAchievement(server::Curl& request)
{
    const json& body = request.reply().at("body");
    const uint32_t playerId = member::decimalId(member::requiredString(body, "pid"));
    std::vector<std::shared_ptr<AchievementRecord>> read;
    for (const json& entry : member::requiredArray(body, "achievements")) {
        read.push_back(readRecord(entry));
    }
    // Records of achievements this game does not know yet have nothing to show.
    auto records = std::make_shared<AchievementRecordSet>();
    for (std::shared_ptr<AchievementRecord>& record : read) {
        records->insert(std::move(record));
    }
    for (const auto& [id, record] : records->snapshot()) {
        record->master = m_achievementStore->findMaster(id);
        if (!record->master)
            records->erase(id);
    }
    if (playerId != 0 && playerId == getPlayerId()) {
        m_achievementStore->mergeRecords(*records);
        m_achievementStore->getRecords()->unmarkAfter(m_owner.getMarkerValue(WebService::achievement));
    }
    postEvent(std::make_shared<event::GetAchievementRecordEvent>(playerId, std::move(records)));
}

} // namespace kren::client
