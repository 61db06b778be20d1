// The follow and ranking replies: the players of the follow list and of a ranking list read into the
// client's user records (with the players met for the first time announced), the follow list replaced
// and the ranking stored. Both lists share the list-entry reader below. Each reply is read whole before
// anything changes; a malformed one (it throws; the dispatch reports it) changes nothing. The icon reply
// is in RixIcon.cpp.

#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/event/NewUserEvent.h"
#include "kren/server/Curl.h"
#include "kren/server/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace kren::client {

namespace {

using nlohmann::json;

constexpr UserInfoAttr kListEntry { 1, 0, 0 };
constexpr int32_t kRatingType = 5;
constexpr int32_t kRankingTypes = 6;

// The user fields of a follow or ranking list entry.
struct ListUser : UserBasics {
    tov::Bignum point; // ranking entries
};

ListUser readListUser(const json& entry)
{
    return ListUser { readUserBasics(entry), {} };
}

// A rating point: a decimal floating-point text rounded half up to a whole number; text that holds no
// number, or no finite one, gives 0.
tov::Bignum ratingPoint(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value))
        return tov::Bignum();
    char rounded[400];
    std::snprintf(rounded, sizeof rounded, "%.0f", std::trunc(value + 0.5));
    return tov::Bignum(std::string_view(rounded));
}

std::shared_ptr<UserInfo> applyListUser(RixClient& client, const ListUser& read)
{
    const std::shared_ptr<UserInfo> user = client.findOrMakeUserInfo(read.pid);
    user->setLevel(read.level);
    std::lock_guard guard(*user);
    user->name = read.name;
    user->type = read.type;
    user->comment = read.comment;
    user->icon = read.icon;
    return user;
}

} // namespace

void RixClient::onGetFollow(server::Curl& request)
{
    std::vector<ListUser> users;
    std::vector<uint32_t> ids;
    for (const json& entry : member::requiredArray(member::body(request.reply()), "follow")) {
        users.push_back(readListUser(entry));
        // The follow list takes the id only as decimal text.
        ids.push_back(member::requiredDecimalId(entry, "pid"));
    }
    std::set<uint32_t> fresh;
    for (const ListUser& read : users) {
        if (m_owner.storeUserInfoEntry(applyListUser(*this, read), kListEntry))
            fresh.insert(read.pid);
        m_owner.getIconStore().updateUserIcon(read.pid, read.icon);
    }
    m_owner.setFollowList(ids);
    m_owner.requestIcons();
    if (!fresh.empty())
        postEvent(std::make_shared<event::NewUserEvent>(std::move(fresh)));
}

void RixClient::onGetRanking(server::Curl& request)
{
    const json& body = member::body(request.reply());
    const std::string key = server::JsonReader(body).getString("ranking_key");
    const int32_t area = member::requiredInt(body, "area");
    const int32_t type = member::requiredInt(body, "type");
    std::vector<ListUser> users;
    for (const json& entry : member::requiredArray(body, "list")) {
        ListUser read = readListUser(entry);
        read.point = type == kRatingType ? ratingPoint(server::JsonReader(entry).getString("point"))
                                         : server::JsonReader(entry).getBignum("point");
        users.push_back(std::move(read));
    }
    // A type beyond the six ranking values names no list: its players are still kept.
    const bool known = type >= 0 && type < kRankingTypes;
    auto ranking = std::make_shared<Ranking>(area, type);
    std::set<uint32_t> fresh;
    for (size_t i = 0; i < users.size(); ++i) {
        const ListUser& read = users[i];
        const std::shared_ptr<UserInfo> user = applyListUser(*this, read);
        user->setAreaValue(area, type, read.point);
        if (m_owner.storeUserInfoEntry(user, kListEntry))
            fresh.insert(read.pid);
        m_owner.getIconStore().updateUserIcon(read.pid, read.icon);
        // The list has ten places; players beyond them are kept but not placed.
        if (i < Ranking::kPlaces)
            ranking->users[i] = user;
    }
    if (known) {
        RankingStore& rankings = m_owner.getRankingStore();
        rankings.store(ranking);
        rankings.setRankingKey(type, key);
    }
    m_owner.requestIcons();
    if (!fresh.empty())
        postEvent(std::make_shared<event::NewUserEvent>(std::move(fresh)));
}

} // namespace kren::client
