// The API methods: each builds one request for the base address's "/main/app" with its body members and
// queues it for the worker. Player ids go out as decimal text, or as a one-element list of it where the
// web API reads a list ("getUserInfo", "getProfileImage").

#include "kren/client/web/RixClient.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixMethods.h"
#include "kren/client/web/RixOwner.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

namespace kren::client {

namespace {

using nlohmann::json;

// Gives the id as text, so 42 goes out as the JSON string "42" and not as a number.
std::string idText(uint32_t playerId)
{
    return std::to_string(playerId);
}

} // namespace

// The shared path of nearly all methods here. The body is filled in before the job is queued,
// because the worker may take the job as soon as it is in the queue. The returned job is the
// object a caller can compare with the one in the EndRixJobEvent.
std::shared_ptr<RixJob> RixClient::queueApiJob(std::string_view method, json body)
{
    const Request request = buildRequest(getBaseAddress() + "/main/app", method);
    request->request()["body"] = std::move(body);
    return queueCurlJob(request);
}

// For callers that do not follow their job: the handle is dropped, and the queue keeps the job
// alive.
void RixClient::queueApi(std::string_view method, json body)
{
    queueApiJob(method, std::move(body));
}

void RixClient::appendFollow(uint32_t playerId)
{
    queueApi(method::appendFollow, { { "pid", idText(playerId) } });
}

void RixClient::removeFollow(uint32_t playerId)
{
    queueApi(method::removeFollow, { { "pid", idText(playerId) } });
}

// The answer arrives as a PaymentStatusEvent, which carries no payment id; the returned job lets
// the caller tell its own request apart.
std::shared_ptr<RixJob> RixClient::checkShopOrder(const std::string& paymentId)
{
    return queueApiJob(method::checkShopOrder, { { "payment_id", paymentId } });
}

// An empty text means "leave unchanged", so this method cannot blank a name or comment. With name
// "" and comment "hi" the body is {"comment":"hi"} and only the comment of the own record changes.
void RixClient::editUserInfo(const std::string& name, const std::string& comment)
{
    json body = json::object();
    const std::shared_ptr<UserInfo> own = m_owner.getOwnUser();
    if (!name.empty())
        body["name"] = name;
    if (!comment.empty())
        body["comment"] = comment;
    // The own record may be absent, in which case only the request is sent. The record's lock
    // covers just the two assignments and is released before the record is handed to
    // storeUserInfoEntry.
    if (own) {
        std::lock_guard guard(*own);
        if (!name.empty())
            own->name = name;
        if (!comment.empty())
            own->comment = comment;
    }
    queueApi(method::editUserInfo, std::move(body));
    // The screens see the new texts before the reply arrives.
    if (own)
        m_owner.storeUserInfoEntry(own, { 1, 0, 0 });
}

void RixClient::getAchievement(uint32_t playerId)
{
    queueApi(method::getAchievement, { { "pid", idText(playerId) } });
}

void RixClient::getAlbum()
{
    // json::object() sends an empty object; a default-constructed json would go out as null.
    queueApi(method::getAlbum, json::object());
}

void RixClient::getFollow()
{
    queueApi(method::getFollow, json::object());
}

void RixClient::getNote()
{
    queueApi(method::getNote, json::object());
}

void RixClient::getPriorNote()
{
    queueApi(method::getPriorNote, json::object());
}

// The request comes ready-made from getProfileImageRequest, so this method bypasses queueApi and
// only queues it.
void RixClient::requestProfileImage(uint32_t playerId)
{
    queueCurlJob(getProfileImageRequest(playerId));
}

void RixClient::getRanking(uint32_t area, uint32_t type)
{
    queueApi(method::getRanking, { { "area", area }, { "type", type } });
}

void RixClient::getShopList()
{
    queueApi(method::getShopList, json::object());
}

// All keys travel in one request as a list: keys "a" and "b" give "name": ["a","b"].
std::shared_ptr<RixJob> RixClient::getIcon(const std::vector<std::string>& keys)
{
    return queueApiJob(method::getIcon, { { "name", keys } });
}

// Asks for each player at most once at a time. The insert fails when the id is already pending, so
// two calls for player 7 in a row queue one request. Test and insert share one lock, which keeps
// two threads from both passing.
void RixClient::getUserInfo(uint32_t playerId)
{
    {
        std::lock_guard lock(m_sessionMutex);
        if (!m_session.pendingUserIds.insert(playerId).second)
            return;
    }
    // json::array states the list explicitly, since a braced list with one element may be taken
    // for the element itself. Player 42 goes out as "pid": ["42"].
    queueApi(method::getUserInfo, { { "pid", json::array({ idText(playerId) }) } });
}

// The answer holds only for the moment of the call, as the set may change once the lock is
// released.
bool RixClient::isUserInfoPending(uint32_t playerId) const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.pendingUserIds.count(playerId) != 0;
}

void RixClient::linkVoskid(const LoginParam& param)
{
    json body = { { "token", param.token } };
    // The member is left out altogether when force is not set; it is never sent as 0.
    if (param.force)
        body["force"] = 1;
    queueApi(method::linkVoskid, std::move(body));
}

void RixClient::loadAchievement()
{
    // A loaded master is answered from memory.
    if (m_achievementStore->isLoaded()) {
        postEvent(std::make_shared<event::LoadAchievementMasterEvent>());
        return;
    }
    queueApi(method::loadAchievement, json::object());
}

// When the level masters are already loaded, the event is posted straight away and no request is
// made, so a caller must be ready for the event without any web traffic.
void RixClient::loadPlayerLevelMasters()
{
    if (m_playerLevelMaster->isLoaded()) {
        postEvent(std::make_shared<event::LoadPlayerLevelMasterEvent>());
        return;
    }
    queueApi(method::loadPlayerLevelMasters, json::object());
}

// Uses its own job type instead of queueApi, because the job also needs the caller and whether
// this is the first load.
void RixClient::loadUserInfo(uint8_t caller)
{
    bool loadedBefore = false;
    {
        std::lock_guard lock(m_sessionMutex);
        // Bit 0 records that a load was requested, not that it succeeded. Starting from flags 0,
        // the first call passes true to the job and sets the bit; later calls pass false while it
        // stays set. Reading and setting under one lock lets only one of several threads count as
        // first.
        loadedBefore = (m_session.flags & 1u) != 0;
        m_session.flags |= 1u;
        // The steady clock is not moved by changes to the system time, so intervals measured from
        // this point stay correct.
        m_session.userInfoRequested = std::chrono::steady_clock::now();
    }
    Request request = buildRequest(getBaseAddress() + "/main/app", method::loadUserInfo);
    pushJob(std::make_shared<LoadUserInfoJob>(caller, std::move(request), !loadedBefore));
}

std::shared_ptr<RixJob> RixClient::orderShopItem(int32_t skuId)
{
    return queueApiJob(method::orderShopItem, { { "sku_id", skuId } });
}

std::shared_ptr<RixJob> RixClient::purchaseHCShop(int32_t skuId, int32_t check)
{
    return queueApiJob(method::purchaseHCShop, { { "sku_id", skuId }, { "check", check } });
}

// The marker is sent as a 64-bit number. As with the other marker setters, the reply only yields
// the common markerReply event.
void RixClient::setNoteMarker(int64_t marker)
{
    queueApi(method::setNoteMarker, { { "marker", marker } });
}

void RixClient::setPriorNoteMarker(int64_t marker)
{
    queueApi(method::setPriorNoteMarker, { { "marker", marker } });
}

void RixClient::setInfoMarker(int64_t marker)
{
    queueApi(method::setInfoMarker, { { "marker", marker } });
}

void RixClient::setAlbumMarker(int64_t marker)
{
    queueApi(method::setAlbumMarker, { { "marker", marker } });
}

void RixClient::setShopMarker(int64_t marker)
{
    queueApi(method::setShopMarker, { { "marker", marker } });
}

void RixClient::setAchievementMarker(int64_t marker)
{
    queueApi(method::setAchievementMarker, { { "marker", marker } });
}

// JSON text cannot carry raw bytes, so the picture is sent as Base64.
void RixClient::setProfileImage(const std::vector<uint8_t>& bytes)
{
    queueApi(method::setProfileImage, { { "image", server::base64Encode(bytes.data(), bytes.size()) } });
}

// Sends the same method as an upload but with no "image" member, which makes it a reset. The
// session's copy is dropped first, without waiting for the reply.
void RixClient::clearProfileImage()
{
    {
        std::lock_guard lock(m_sessionMutex);
        m_session.profileImage.reset();
    }
    queueApi(method::setProfileImage, json::object());
}

} // namespace kren::client
