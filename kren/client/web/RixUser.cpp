// The user information replies: a user object read into the client's record, the details of listed
// players ("getUserInfo") and the own account with the login's notice, ranking key, markers and
// tournament ("loadUserInfo"). A reply is read whole before anything changes, so a malformed one (it
// throws; the dispatch reports it) changes no record and posts no event of its own.

#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/server/Curl.h"
#include "kren/server/JsonReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace kren::client {

namespace {

using nlohmann::json;
using AreaRecord = UserInfo::AreaRecord;

constexpr int32_t kRatingType = 5;
constexpr int kMarkerKinds = 7;
// The position in this list is the marker kind passed to the owner, so the order matters: "album"
// is kind 3 and "shop" kind 4. kPriorNoteMarker must stay the index of "priornote".
constexpr const char* kMarkerKeys[kMarkerKinds]
    = { "notebook", "priornote", "info", "album", "shop", "option", "achievement" };
constexpr int kPriorNoteMarker = 1;

// One "count" or "area" entry of a user's "record".
struct RecordEntry {
    int32_t slot = 0; // mode record index, or area id
    std::optional<double> rating; // area entries only
    int32_t battle = 0;
    tov::Bignum income;
    tov::Bignum point;
    // An empty element means the reply did not carry that result, and the record then keeps the
    // value it has.
    std::array<std::optional<int32_t>, 4> results;
};

struct RankingEntry {
    int32_t area = 0;
    tov::Bignum balance;
    tov::Bignum hiscore;
};

// A user object as read, before it is applied to a record.
struct UserFields : UserBasics {
    int32_t maxLevel = 0;
    // Empty when the reply has no "lv_progress"; applyUserFields then leaves the record's progress
    // alone, unlike the plain fields here, which overwrite the record even with a default.
    std::optional<int32_t> levelProgress;
    tov::Bignum money;
    int32_t freeStone = 0;
    int32_t paidStone = 0;
    int32_t followMax = 0;
    int32_t followLimit = 0;
    int32_t offerStone = 0;
    std::vector<RecordEntry> modes;
    std::vector<RecordEntry> areas;
    std::optional<double> rating;
    std::vector<RankingEntry> ranking;
};

// Reads the part that "count" and "area" entries have in common. The caller has already worked out
// the slot, and `withRating` makes "rating" a required member, so an area entry without one
// throws.
RecordEntry readRecordEntry(const json& entry, int32_t slot, bool withRating)
{
    RecordEntry read;
    read.slot = slot;
    if (withRating)
        read.rating = member::requiredFloat(entry, "rating");
    read.battle = member::requiredInt(entry, "battle");
    read.income = member::requiredDecimal(entry, "income");
    read.point = member::requiredDecimal(entry, "point");
    for (size_t i = 0; i < read.results.size(); ++i) {
        // The keys count from 1 and the array from 0: "result_1" goes to element 0 and "result_4"
        // to element 3.
        const std::string key = "result_" + std::to_string(i + 1);
        int64_t count = 0;
        // The count is read in 64 bits and only its low 32 bits are kept, so this one does not
        // saturate like requiredInt.
        if (member::optionalInt64(entry, key.c_str(), count))
            read.results[i] = static_cast<int32_t>(static_cast<uint32_t>(count));
    }
    return read;
}

// Only collects values and touches no record, so a throw halfway leaves nothing half applied. The
// basic and numeric fields come through the lenient JsonReader; the members of "record", "rating"
// and "ranking" are strict when present.
UserFields readUserFields(const json& object, const UserInfoAttr& attributes)
{
    UserFields read;
    static_cast<UserBasics&>(read) = readUserBasics(object);
    const server::JsonReader reader(object);
    read.maxLevel = reader.getInt("max_level");
    if (reader.has("lv_progress"))
        read.levelProgress = reader.getInt("lv_progress");
    read.money = reader.getBignum("money");
    read.freeStone = reader.getInt("free_stone");
    read.paidStone = reader.getInt("paid_stone");
    read.followMax = static_cast<int32_t>(static_cast<uint32_t>(reader.getUInt64("follow_max")));
    read.followLimit = static_cast<int32_t>(static_cast<uint32_t>(reader.getUInt64("follow_limit")));
    read.offerStone = reader.getInt("offer_stone");
    if (object.contains("record")) {
        const json& record = member::requiredObject(object, "record");
        if (record.contains("count")) {
            for (const json& entry : member::requiredArray(record, "count")) {
                member::asObject(entry);
                // A "count" of 4 selects mode record 0, and any other number selects record 1.
                const int32_t slot = member::requiredInt(entry, "count") == 4 ? 0 : 1;
                read.modes.push_back(readRecordEntry(entry, slot, false));
            }
        }
        if (record.contains("area")) {
            for (const json& entry : member::requiredArray(record, "area")) {
                member::asObject(entry);
                const int32_t area = member::requiredInt(entry, "area");
                // Only the game's areas have a record; the rest of another entry is not read.
                if (area >= 0 && area < UserInfo::kAreaCount)
                    read.areas.push_back(readRecordEntry(entry, area, true));
            }
        }
    }
    if (object.contains("rating"))
        read.rating = member::requiredFloat(object, "rating");
    // The third attribute decides whether "ranking" is read: onGetUserInfo passes { 1, 0, 1 } and
    // gets it, onLoadUserInfo passes { 1, 0, 0 } and skips the member even when the reply has it.
    if (attributes[2] == 1 && object.contains("ranking")) {
        for (const json& entry : member::requiredArray(object, "ranking")) {
            member::asObject(entry);
            RankingEntry ranked;
            ranked.area = member::requiredInt(entry, "area");
            ranked.balance = member::requiredDecimal(entry, "balance");
            ranked.hiscore = member::requiredDecimal(entry, "hiscore");
            read.ranking.push_back(std::move(ranked));
        }
    }
    return read;
}

// Battle count, income and point are replaced; the rating and each result change only when the
// entry carried them. For user records the caller holds the user's lock.
void applyRecordEntry(AreaRecord& record, const RecordEntry& entry)
{
    if (entry.rating)
        record.rating = *entry.rating;
    record.battle = entry.battle;
    record.income = entry.income;
    record.point = entry.point;
    for (size_t i = 0; i < record.results.size(); ++i) {
        if (entry.results[i])
            record.results[i] = *entry.results[i];
    }
}

// The rating as a whole number: the rating plus 0.5, printed with "%f", its integer part.
tov::Bignum ratingValue(double rating)
{
    // Large enough for any finite double: "%f" prints at most 309 digits before the point, then
    // the point, six decimals, a sign and the terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%f", rating + 0.5);
    // Bignum takes the leading digits and stops at the point, which rounds halves up: 1500.4
    // prints as "1500.900000" and gives 1500, 1500.5 prints as "1501.000000" and gives 1501.
    return tov::Bignum(std::string_view(text));
}

// Writes fields that were read completely into the record for their id, then brings the loaded
// ranking lists in line. It does not put the record into the owner's user map; the reply handlers
// do that afterwards with storeUserInfoEntry.
std::shared_ptr<UserInfo> applyUserFields(RixClient& client, const UserFields& read, RankingStore& rankings)
{
    const std::shared_ptr<UserInfo> user = client.findOrMakeUserInfo(read.pid);
    user->setLevel(read.level);
    user->setMaxLevel(read.maxLevel);
    if (read.levelProgress)
        user->setLevelProgress(*read.levelProgress);
    user->freeStone = read.freeStone;
    user->paidStone = read.paidStone;
    user->followMax = read.followMax;
    user->followLimit = read.followLimit;
    user->offerStone = read.offerStone;
    {
        // The texts, the money and the records change under one hold of the user's lock, so a
        // reader that takes the same lock sees them all old or all new. The block ends before the
        // ranking work below.
        std::lock_guard guard(*user);
        user->type = read.type;
        user->name = read.name;
        user->comment = read.comment;
        user->icon = read.icon;
        user->money = read.money;
        // The total is built anew from the modes of this reply instead of being added to the old
        // total, so loading the same user twice does not double it.
        AreaRecord total;
        for (const RecordEntry& entry : read.modes) {
            AreaRecord& mode = user->modes[static_cast<size_t>(entry.slot)];
            applyRecordEntry(mode, entry);
            // Adds the mode record after the entry was applied, not the entry itself, so values
            // the entry left out count with what the record already held.
            total.add(mode);
        }
        for (const RecordEntry& entry : read.areas)
            applyRecordEntry(user->areas[static_cast<size_t>(entry.slot)], entry);
        // Set after the loop, so the rating of the reply has the last word over anything the mode
        // records brought into the total.
        if (read.rating)
            total.rating = *read.rating;
        user->total = total;
    }
    const tov::Bignum rating = read.rating ? ratingValue(*read.rating) : tov::Bignum();
    // The values of the ranking lists this user is in; a list no longer in order is fetched again.
    for (const RankingEntry& entry : read.ranking) {
        // Pairs each value with its ranking type: 0 for the balance, 1 for the hiscore and
        // kRatingType for the rating. The pointers refer to `entry` and `rating`, which both
        // outlive the array.
        const std::pair<int32_t, const tov::Bignum*> values[]
            = { { 0, &entry.balance }, { 1, &entry.hiscore }, { kRatingType, &rating } };
        for (const auto& [type, value] : values) {
            bool changed = false;
            user->updateAreaValue(entry.area, type, *value, changed);
            // Nothing more is needed when the value did not change, when no such list is loaded,
            // or when updateEntry reports success. The order matters: updateEntry runs only for a
            // changed value in a list that is there.
            if (!changed || !rankings.has(entry.area, type) || rankings.updateEntry(entry.area, type, user))
                continue;
            // The rating belongs to the user and not to one area, so the same value goes to every
            // area entry, and a failed update drops the lists by type alone. Balance and hiscore
            // drop only the list of their own area.
            if (type == kRatingType)
                rankings.removeType(kRatingType);
            else
                rankings.remove(entry.area, type);
        }
    }
    return user;
}

} // namespace

// Reads first and applies second: the argument readUserFields(...) is complete before
// applyUserFields starts, so a malformed object throws without changing a record.
std::shared_ptr<UserInfo> RixClient::readUserInfo(const json& object, const UserInfoAttr& attributes)
{
    return applyUserFields(*this, readUserFields(object, attributes), m_owner.getRankingStore());
}

void RixClient::onGetUserInfo(server::Curl& request)
{
    static constexpr UserInfoAttr kListed { 1, 0, 1 };
    std::vector<UserFields> users;
    // The whole list is read before the loop below changes the first user. If the third of five
    // objects is malformed, the first two are not applied either, and all the ids stay in
    // pendingUserIds.
    for (const json& object : member::requiredArray(member::body(request.reply()), "list"))
        users.push_back(readUserFields(object, kListed));
    for (const UserFields& read : users) {
        const std::shared_ptr<UserInfo> user = applyUserFields(*this, read, m_owner.getRankingStore());
        user->setStatus(UserInfo::kListed, true);
        m_owner.storeUserInfoEntry(user, kListed);
        m_owner.getIconStore().updateUserIcon(read.pid, read.icon);
        // Taken only after the owner calls of this round, so they run without the session mutex.
        // The id leaves the pending set once its record has been stored.
        std::lock_guard lock(m_sessionMutex);
        m_session.pendingUserIds.erase(read.pid);
    }
    // Asked once after the loop, when every user of the reply has been stored and has its icon
    // name set.
    m_owner.requestIcons();
}

// Runs in two halves: everything down to readUserFields only reads and may throw, and everything
// from setAreaNotice on applies the values. A new member has to be read in the first half to keep
// a malformed reply from being applied in part.
void RixClient::onLoadUserInfo(server::Curl& request, bool firstLoad, uint8_t caller)
{
    static constexpr UserInfoAttr kOwn { 1, 0, 0 };
    {
        // Also a reply that does not read ends the load.
        std::lock_guard lock(m_sessionMutex);
        m_session.userInfoAnswered = std::chrono::steady_clock::now();
    }
    const json& body = member::body(request.reply());
    const json& area = member::requiredObject(body, "area");
    AreaNotice notice;
    notice.area = member::requiredInt(area, "area");
    notice.open = member::requiredInt64(area, "status") != 0;
    notice.comment = member::requiredString(area, "comment");
    const std::string key = server::JsonReader(body).getString("ranking_key");
    const bool bonus = member::requiredInt64(body, "login_bonus") != 0;
    // Starts as all zeros, so a kind whose key is missing from the reply is later set to marker 0
    // and last 0 instead of keeping its old dates.
    std::array<std::pair<int64_t, int64_t>, kMarkerKinds> markers {};
    for (int kind = 0; kind < kMarkerKinds; ++kind) {
        if (!body.contains(kMarkerKeys[kind]))
            continue;
        const json& marker = member::requiredObject(body, kMarkerKeys[kind]);
        // Dates keep their full 64 bits.
        markers[static_cast<size_t>(kind)]
            = { member::requiredInt64(marker, "marker"), member::requiredInt64(marker, "last") };
    }
    std::optional<Tournament::Fields> tournament;
    if (body.contains("tournament")) {
        const json& held = member::requiredObject(body, "tournament");
        Tournament::Fields fields;
        fields.status = member::requiredInt(held, "status");
        fields.name = member::requiredString(held, "name");
        fields.url = member::requiredString(held, "url");
        fields.banner = member::requiredString(held, "banner");
        fields.limit = member::requiredInt64(held, "limit");
        tournament = std::move(fields);
    }
    const UserFields own = readUserFields(body, kOwn);

    setAreaNotice(std::move(notice));
    RankingStore& rankings = m_owner.getRankingStore();
    // The ranking lists belong to the key they were loaded under. A different key clears them all,
    // and this happens before the own user is applied.
    const bool keyChanged = key != rankings.getRankingKey();
    if (keyChanged)
        rankings.clear();
    for (int kind = 0; kind < kMarkerKinds; ++kind)
        m_owner.setMarkerRecord(
            kind, markers[static_cast<size_t>(kind)].first, markers[static_cast<size_t>(kind)].second);
    if (tournament) {
        const std::shared_ptr<Tournament> held = m_owner.getTournament();
        // A tournament of the same name is updated in place, so holders of the shared pointer see
        // the new values; another name gets a new object. The name is compared before the fields
        // are moved from.
        if (held && held->name() == tournament->name)
            held->set(std::move(*tournament));
        else
            m_owner.setTournament(std::make_shared<Tournament>(std::move(*tournament)));
    } else {
        // A reply without a tournament ends the one that was held.
        m_owner.setTournament(nullptr);
    }
    // `own` was read without its "ranking" member, so this call updates the record but leaves the
    // ranking lists alone.
    const std::shared_ptr<UserInfo> user = applyUserFields(*this, own, rankings);
    m_owner.storeUserInfoEntry(user, kOwn);
    m_owner.getIconStore().updateUserIcon(own.pid, own.icon);
    m_owner.requestIcons();
    // Bit 1 says this is the first load and bit 2 that the ranking key changed, so a first load
    // with a new key posts 3. It is posted after the record, markers and tournament are in place,
    // so its receiver finds the new values.
    postEvent(std::make_shared<event::LoadUserInfoEvent>((firstLoad ? 1 : 0) | (keyChanged ? 2 : 0)));
    // Only for caller 0, the achievements are requested when there is a login bonus or when the
    // "priornote" kind has something newer than its marker: marker 100 with last 250 asks, marker
    // 250 with last 250 does not.
    if (caller == 0) {
        const auto [marker, last] = m_owner.getMarkerRecord(kPriorNoteMarker);
        if (bonus || last > marker)
            getAchievement(getPlayerId());
    }
}

} // namespace kren::client
