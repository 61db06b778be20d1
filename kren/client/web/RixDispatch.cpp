// The reply table: which handler reads the reply of each API method. The
// request's own header "method" selects it; methods without an entry need no
// reply handling. Handlers of later replies are added here.

#include "kren/client/web/RixClient.h"

#include "kren/client/web/RixOwner.h"
#include "kren/event/Event.h"
#include "kren/event/LoginEvent.h"
#include "kren/event/PaymentStatusEvent.h"
#include "kren/event/VoskIdLinkEvent.h"
#include "kren/framework/Option.h"
#include "kren/server/Curl.h"
#include "kren/server/JsonReader.h"

#include <stdexcept>

namespace kren::client {

namespace {

// Serves all six marker methods in the table. It ignores the reply's content, so the event tells
// listeners that a marker request was answered but not which one.
void markerReply(RixClient& client, server::Curl&)
{
    client.postEvent(std::make_shared<event::Event>(event::Event::markerReply));
}

// Turns the reply's status number into a PaymentStatusEvent with an empty text. A reply without a
// body, or without a status readable as an integer, throws before the event is posted, so
// listeners never see the placeholder 0 as a result.
void checkShopOrderReply(RixClient& client, server::Curl& request)
{
    int32_t status = 0;
    if (!server::readJsonInt(request.reply().at("body"), "status", status))
        throw std::invalid_argument("checkShopOrder reply without status");
    client.postEvent(std::make_shared<event::PaymentStatusEvent>(status, std::string()));
}

// One row of the table. The view does not own its text, so a method must be given as a string
// literal or other storage that lives as long as the program.
struct ReplyRoute {
    std::string_view method;
    RixClient::ReplyHandler handler;
};

// The keys are written out here rather than taken from RixMethods.h, so a renamed method must be
// changed in both places or its reply finds no handler. The lambdas capture nothing, which lets
// them convert to plain handlers in a constexpr table. Those that leave the request unnamed run a
// handler that needs nothing from the reply.
constexpr ReplyRoute kReplyRoutes[] = {
    { "updatePurchaseUserId", [](RixClient& client, server::Curl&) { client.onPurchaseUpdated(); } },
    { "linkVoskid", [](RixClient& client, server::Curl&) { client.onVoskIdLinked(); } },
    { "checkShopOrder", checkShopOrderReply },
    { "setNoteMarker", markerReply },
    { "setPriorNoteMarker", markerReply },
    { "setInfoMarker", markerReply },
    { "setAlbumMarker", markerReply },
    { "setShopMarker", markerReply },
    { "setAchievementMarker", markerReply },
    { "logout", [](RixClient& client, server::Curl&) { client.onLogout(); } },
    { "getAlbum", [](RixClient& client, server::Curl& request) { client.onGetAlbum(request); } },
    { "getAlbumImage", [](RixClient& client, server::Curl&) { client.onGetAlbumImage(); } },
    { "getUserInfo", [](RixClient& client, server::Curl& request) { client.onGetUserInfo(request); } },
    { "getFollow", [](RixClient& client, server::Curl& request) { client.onGetFollow(request); } },
    { "getRanking", [](RixClient& client, server::Curl& request) { client.onGetRanking(request); } },
    { "getIcon", [](RixClient& client, server::Curl& request) { client.onGetIcon(request); } },
    { "getNote", [](RixClient& client, server::Curl& request) { client.onGetNote(request); } },
    { "getPriorNote", [](RixClient& client, server::Curl& request) { client.onGetPriorNote(request); } },
    { "getProfileImage",
        [](RixClient& client, server::Curl& request) { client.onGetProfileImage(request); } },
    { "loadAchievement",
        [](RixClient& client, server::Curl& request) { client.onLoadAchievement(request); } },
    { "getAchievement", [](RixClient& client, server::Curl& request) { client.onGetAchievement(request); } },
    { "loadPlayerLevelMasters",
        [](RixClient& client, server::Curl& request) { client.onLoadPlayerLevelMasters(request); } },
    { "getShopList",
        [](RixClient& client, server::Curl& request) {
            // Hands over only the item list, not the request; at() throws when either the body or
            // the items are missing, so the handler is not entered then.
            client.onGetShopList(request.reply().at("body").at("items"));
        } },
    { "orderShopItem", [](RixClient& client, server::Curl& request) { client.onOrderShopItem(request); } },
    { "purchaseHCShop", [](RixClient& client, server::Curl& request) { client.onPurchaseHCShop(request); } },
    // An upload and the reset alike answer with the own picture, or none.
    { "setProfileImage",
        [](RixClient& client, server::Curl& request) {
            // The player id is read when the reply is handled, not taken from the reply or from
            // the time of the request.
            client.applyProfileImage(client.getPlayerId(), request.reply().at("body"));
        } },
};

} // namespace

// Compares the rows in order and returns the first exact, case-sensitive match: "getNote" finds
// its handler, "getnote" gives nullptr. Callers must test for nullptr, which is the normal answer
// for methods such as appendFollow or editUserInfo.
RixClient::ReplyHandler RixClient::findReplyHandler(std::string_view method)
{
    for (const ReplyRoute& route : kReplyRoutes) {
        if (route.method == method)
            return route.handler;
    }
    return nullptr;
}

// Sets the player id to 0 under the session lock; no event is posted from here.
void RixClient::onLogout()
{
    std::lock_guard lock(m_sessionMutex);
    m_session.playerId = 0;
}

// The option is set before the event is posted, so a listener that reads it on the event finds it
// true.
void RixClient::onVoskIdLinked()
{
    // Not marked changed: the flag reaches the settings file with the next save.
    m_owner.getRixOption().hasVoskId = true;
    postEvent(std::make_shared<event::VoskIdLinkEvent>());
}

// Resumes the login that was parked in the session while the purchase user id was being updated,
// by posting it as a LoginEvent. Without a parked login the reply has no effect.
void RixClient::onPurchaseUpdated()
{
    std::optional<LoginParam> pending;
    uint32_t playerId = 0;
    {
        std::lock_guard lock(m_sessionMutex);
        // Swapping with an empty optional takes the login and clears the session's slot in one
        // step, so a second reply finds nothing and cannot post the same login twice. The player
        // id is read under the same lock so that both come from one state of the session.
        pending.swap(m_session.pendingPurchase);
        playerId = m_session.playerId;
    }
    if (!pending)
        return;
    // The purchase fields are emptied before the login goes on, so the posted parameters no longer
    // ask for a purchase update.
    pending->purchaseUpdate = false;
    pending->purchaseUserId.clear();
    pending->purchaseUserData.clear();
    postEvent(std::make_shared<event::LoginEvent>(
        playerId, std::make_shared<const LoginParam>(std::move(*pending)), true));
}

} // namespace kren::client
