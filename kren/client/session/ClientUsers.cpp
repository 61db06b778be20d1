// Users, follows and online state, and the client's side of the web-service traffic: the user map and
// its refresh events, the follow list, the "userinfo" status query, the markers and the account sign-in
// page.

#include "kren/client/session/Client.h"

#include "kren/client/records/AchievementModel.h"

#include "kren/client/records/ShopItems.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/Event.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/UpdateFollowEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/platform/WebView.h"
#include "kren/server/ExCommand.h"
#include "kren/server/GameMessages.h"
#include "kren/server/ParseUnsigned.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace kren::client {

namespace {

// Gives the value of the page's token field, or an empty string when the page has none. The result
// handler ignores the empty string, so the script can run on pages that carry no token.
constexpr const char* kTokenScript = "function f() {"
                                     "var elem = document.getElementById('token_login');"
                                     "if(elem != null) {"
                                     "return elem.value;"
                                     "}"
                                     "return '';"
                                     "}"
                                     "f();";

// The scheme and host of an http or https address, lower-cased; empty for anything else.
std::string originOf(std::string_view address)
{
    std::string lowered(address);
    // The characters go through unsigned char because std::tolower is undefined for negative
    // values, which a plain char can hold.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t start = 0;
    if (lowered.rfind("https://", 0) == 0) {
        start = 8;
    } else if (lowered.rfind("http://", 0) == 0) {
        start = 7;
    } else {
        return {};
    }
    // The authority ends at the first path, query or fragment mark, or at the end of the text. A
    // written port stays part of the result, so an address that spells out the default port does
    // not equal one that omits it.
    const size_t end = lowered.find_first_of("/?#", start);
    std::string authority = lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials before an "@" would let another host pose as this one.
    if (authority.empty() || authority.find('@') != std::string::npos) {
        return {};
    }
    return lowered.substr(0, start) + authority;
}

} // namespace

// --- the user map

bool Client::storeUserInfo(const std::shared_ptr<UserInfo>& user, const UserInfoAttr& attributes)
{
    if (!user) {
        return false;
    }
    // This must come first: refreshUser sets the kSelf status that the next test reads.
    refreshUser(user, attributes);
    if (user->hasStatus(UserInfo::kSelf)) {
        std::lock_guard lock(m_stateMutex);
        m_ownUser = user;
        // The worker stores users; the template belongs to the frame thread.
        m_pendingName = user->getName();
    }
    std::lock_guard lock(m_stateMutex);
    // An id already in the map keeps its existing object, and the result is then false. It is true
    // only for a user who was not known before.
    return m_users.emplace(user->pid, user).second;
}

bool Client::storeUserInfoEntry(std::shared_ptr<UserInfo> user, UserInfoAttr attributes)
{
    return storeUserInfo(user, attributes);
}

void Client::refreshUser(const std::shared_ptr<UserInfo>& user, const UserInfoAttr& attributes)
{
    if (!user) {
        return;
    }
    // An id of 0 stands for no player. Without the check, a user with id 0 would count as the own
    // user while the web service has no player id yet.
    const bool self = user->pid != 0 && user->pid == m_web->playerId();
    const bool followed = !self && isFollowing(user->pid);
    const bool offered = !self && hasPendingOffer(user->pid);
    user->setStatus(UserInfo::kSelf, self);
    user->setStatus(UserInfo::kFollowed, followed);
    user->setStatus(UserInfo::kOffered, offered);
    // The event goes out on each refresh, whether or not a status changed, and carries the
    // caller's attributes along with the user.
    auto refreshed = std::make_shared<event::Event>(event::Event::userRefreshed);
    refreshed->user = user;
    refreshed->userAttributes = attributes;
    postEvent(std::move(refreshed));
}

void Client::refreshUserById(uint32_t userId, const UserInfoAttr& attributes)
{
    const auto user = findUserInfo(userId);
    // The first attribute allows the stored user to be used, and the second additionally demands
    // that the user is listed. With { 1, 0, 0 } a known user is refreshed at once and an unknown
    // one is fetched; with a first value of 0 the web service is asked every time.
    if (attributes[0] != 0 && user && (attributes[1] == 0 || user->hasStatus(UserInfo::kListed))) {
        refreshUser(user, attributes);
    } else {
        m_web->getUserInfo(userId);
    }
}

std::shared_ptr<UserInfo> Client::findUserInfo(uint32_t userId) const
{
    std::lock_guard lock(m_stateMutex);
    const auto found = m_users.find(userId);
    return found == m_users.end() ? nullptr : found->second;
}

std::shared_ptr<UserInfo> Client::getOwnUser() const
{
    std::lock_guard lock(m_stateMutex);
    return m_ownUser;
}

uint32_t Client::getOwnPlayerId() const
{
    return m_web->playerId();
}

std::string Client::getOwnDisplayName() const
{
    const auto own = getOwnUser();
    return own ? own->getName() : std::string();
}

void Client::clearUserNewFlags()
{
    std::lock_guard lock(m_stateMutex);
    for (const auto& [id, user] : m_users) {
        user->setStatus(UserInfo::kNew, false);
    }
}

bool Client::isGuestOrPro() const
{
    const auto own = getOwnUser();
    return m_web->playerId() != 0 && own && own->isProOrGuest();
}

bool Client::isStaff() const
{
    const auto own = getOwnUser();
    return m_web->playerId() != 0 && own && own->isStaff();
}

// --- follows

void Client::setFollowList(const std::vector<uint32_t>& ids)
{
    {
        std::lock_guard lock(m_stateMutex);
        // The list is in place before the refreshes, because refreshUser reads it to set the
        // followed status. The lock is released first, as those calls take it themselves.
        m_followIds = ids;
    }
    for (const uint32_t id : getFollowAndOfferIds()) {
        refreshUserById(id, { 1, 0, 0 });
    }
    postEvent(std::make_shared<event::UpdateFollowEvent>());
}

// Follows come first in their own order, then offered users who are not followed. Someone who is
// both appears once: follows 5 and 8 with offers to 8 and 9 give 5, 8, 9, which
// countFollowAndOfferIds counts as 3.
std::vector<uint32_t> Client::getFollowAndOfferIds() const
{
    std::lock_guard lock(m_stateMutex);
    std::vector<uint32_t> ids = m_followIds;
    for (const auto& offer : m_pendingOffers) {
        if (std::find(ids.begin(), ids.end(), offer->userId) == ids.end()) {
            ids.push_back(offer->userId);
        }
    }
    return ids;
}

int32_t Client::countFollowAndOfferIds() const
{
    return static_cast<int32_t>(getFollowAndOfferIds().size());
}

bool Client::isFollowing(uint32_t userId) const
{
    std::lock_guard lock(m_stateMutex);
    return std::find(m_followIds.begin(), m_followIds.end(), userId) != m_followIds.end();
}

bool Client::appendFollow(uint32_t userId)
{
    if (isFollowing(userId)) {
        return false;
    }
    // A user with a pending offer already has a place in the combined count, so following them
    // needs no free one. For anyone else the own user must be known and the count below the
    // maximum.
    if (!hasPendingOffer(userId)) {
        const auto own = getOwnUser();
        if (!own || countFollowAndOfferIds() >= own->followMax) {
            return false;
        }
    }
    {
        std::lock_guard lock(m_stateMutex);
        // The local list changes before the web service is told and without waiting for its
        // answer, so that the refresh below already sees the new follow.
        m_followIds.push_back(userId);
    }
    m_web->appendFollow(userId);
    refreshUserById(userId, { 1, 0, 0 });
    return true;
}

void Client::removeFollow(uint32_t userId)
{
    {
        std::lock_guard lock(m_stateMutex);
        const auto found = std::find(m_followIds.begin(), m_followIds.end(), userId);
        if (found == m_followIds.end()) {
            // An id that was not followed returns here, before any request or refresh.
            return;
        }
        m_followIds.erase(found);
    }
    m_web->removeFollow(userId);
    refreshUserById(userId, { 1, 0, 0 });
}

int32_t Client::getFollowMax() const
{
    const auto own = getOwnUser();
    return own ? own->followMax.load() : 0;
}

int32_t Client::getFollowLimit() const
{
    const auto own = getOwnUser();
    return own ? own->followLimit.load() : 0;
}

bool Client::isFollowFull() const
{
    // Compares the maximum with its limit and not with the number of follows: it tells whether the
    // maximum can still grow. Without an own user both are 0 and the answer is true.
    return getFollowMax() >= getFollowLimit();
}

// Builds the follow list for display, reusing a list passed in. It drops users who left, appends
// new ones, sorts, then cuts or fills the list. Working on the old list lets its previous order
// decide between users of equal rank.
std::shared_ptr<Client::UserList> Client::buildFollowUserList(std::shared_ptr<UserList> list) const
{
    const std::vector<uint32_t> ids = getFollowAndOfferIds();
    const int32_t capacity = std::min(getFollowMax(), kFollowListCapacity);
    const auto listed = [&ids](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (list) {
        list->erase(std::remove_if(list->begin(), list->end(),
                        [&](const std::shared_ptr<UserInfo>& user) { return !user || !listed(user->pid); }),
            list->end());
    } else {
        list = std::make_shared<UserList>();
        list->reserve(static_cast<size_t>(std::max(capacity, 0)));
    }
    for (const uint32_t id : ids) {
        const bool present = std::any_of(list->begin(), list->end(),
            [id](const std::shared_ptr<UserInfo>& user) { return user && user->pid == id; });
        if (!present) {
            // An id whose user is not in the map yet is left out until a later call finds it.
            if (auto user = findUserInfo(id)) {
                list->push_back(std::move(user));
            }
        }
    }
    // std::sort does not keep equal elements in order, so each position is written down first and
    // used as the last sort key. The nulls are already gone, which this loop and the sort depend
    // on.
    for (size_t i = 0; i < list->size(); ++i) {
        (*list)[i]->order = static_cast<int32_t>(i);
    }
    std::sort(list->begin(), list->end(),
        [](const std::shared_ptr<UserInfo>& a, const std::shared_ptr<UserInfo>& b) {
            const auto rank = [](const UserInfo& user) {
                // False sorts before true, so the negated flags put offered users first, then
                // online, then followed ones, while the plain isMember puts members after the
                // others. An offline user with an offer therefore stands above an online one
                // without.
                return std::make_tuple(!user.hasStatus(UserInfo::kOffered),
                    !user.hasStatus(UserInfo::kOnline), !user.hasStatus(UserInfo::kFollowed), user.isMember(),
                    user.order.load());
            };
            return rank(*a) < rank(*b);
        });
    if (list->size() > static_cast<size_t>(kFollowListCapacity)) {
        list->resize(static_cast<size_t>(kFollowListCapacity));
    }
    // Free places are filled with null up to the capacity: with a capacity of 20 and 3 users, 17
    // nulls follow. Readers of the list must expect them.
    while (static_cast<int32_t>(list->size()) < capacity) {
        list->push_back(nullptr);
    }
    return list;
}

// --- online state

bool Client::hasPendingStatusQuery() const
{
    std::lock_guard lock(m_stateMutex);
    return !m_pendingStatusQuery.empty();
}

void Client::addSeenUserId(uint32_t userId)
{
    std::lock_guard lock(m_stateMutex);
    // These ids join the ones that requestOnlineStatus asks about, through collectWatchedUserIds.
    m_tableUserIds.insert(userId);
}

void Client::collectWatchedUserIds(std::set<uint32_t>& ids) const
{
    ids.insert(m_web->playerId());
    std::lock_guard lock(m_stateMutex);
    ids.insert(m_followIds.begin(), m_followIds.end());
    // The album and ranking ids are fetched with m_stateMutex held, which fixes a lock order: code
    // holding a lock that these calls need must not wait for m_stateMutex.
    const std::set<uint32_t> album = m_web->albumUserIds();
    ids.insert(album.begin(), album.end());
    ids.insert(m_tableUserIds.begin(), m_tableUserIds.end());
    m_rankingStore->collectUserIds(ids);
}

void Client::sendUserInfoQuery(const std::set<uint32_t>& ids)
{
    tov::Command command = server::makeExCommand(server::message::kUserInfo);
    for (const uint32_t id : ids) {
        command.addArgString(std::to_string(id));
    }
    post(command);
}

void Client::requestOnlineStatus()
{
    // Only one status query is open at a time, because the answer is compared with a single stored
    // set. The own id is always among the ids, so an open query is not mistaken for the empty set
    // that means none.
    if (!hasFlag(kLoggedIn) || hasPendingStatusQuery()) {
        return;
    }
    std::set<uint32_t> ids;
    collectWatchedUserIds(ids);
    {
        std::lock_guard lock(m_stateMutex);
        // Stored before the query is sent, since onUserInfoCommand ignores an answer when no set
        // is waiting.
        m_pendingStatusQuery = ids;
    }
    sendUserInfoQuery(ids);
}

void Client::requestTableUserStatus()
{
    if (!hasFlag(kLoggedIn) || hasPendingStatusQuery()) {
        return;
    }
    std::set<uint32_t> ids { m_web->playerId() };
    for (const auto& held : players()) {
        if (const auto* seated = dynamic_cast<const TablePlayer*>(held.get());
            seated && seated->isNotMember()) {
            ids.insert(seated->getUserId());
        }
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_pendingStatusQuery = ids;
    }
    sendUserInfoQuery(ids);
}

void Client::onUserInfoCommand(const tov::Command& command)
{
    std::set<uint32_t> online;
    std::set<uint32_t> offline;
    {
        std::lock_guard lock(m_stateMutex);
        // Without an open query there is nothing to compare the answer with. After a drop this
        // also discards a late answer, because markAllUsersOffline empties the set.
        if (m_pendingStatusQuery.empty()) {
            return;
        }
        std::set<uint32_t> nowOnline;
        for (size_t i = 1; i < command.argCount(); ++i) {
            nowOnline.insert(server::parseUnsigned(command.getArg(i)));
        }
        // The answer names only those online, so an id that was asked for and is not named is
        // offline. If 1, 2 and 3 were asked, only 3 was online before and the answer names 2, then
        // 2 is reported online, 3 offline and 1 not at all. Ids without a stored user are skipped.
        for (const uint32_t id : m_pendingStatusQuery) {
            const auto found = m_users.find(id);
            const bool wasOnline = found != m_users.end() && found->second->hasStatus(UserInfo::kOnline);
            const bool isOnline = nowOnline.count(id) != 0;
            if (wasOnline == isOnline || found == m_users.end()) {
                continue;
            }
            found->second->setStatus(UserInfo::kOnline, isOnline);
            (isOnline ? online : offline).insert(id);
        }
        // Emptying the set ends the query and lets the next one be sent.
        m_pendingStatusQuery.clear();
    }
    if (!online.empty() || !offline.empty()) {
        postEvent(std::make_shared<event::OnlineUserEvent>(std::move(online), std::move(offline)));
    }
}

void Client::markAllUsersOffline()
{
    std::set<uint32_t> offline;
    {
        std::lock_guard lock(m_stateMutex);
        for (const auto& [id, user] : m_users) {
            // Only users whose status actually changed are reported, and the event is left out if
            // there are none.
            if (user->setStatus(UserInfo::kOnline, false)) {
                offline.insert(id);
            }
        }
        // An open query is abandoned too; its set would otherwise block later status queries.
        m_pendingStatusQuery.clear();
    }
    if (!offline.empty()) {
        postEvent(std::make_shared<event::OnlineUserEvent>(std::set<uint32_t> {}, std::move(offline)));
    }
}

std::shared_ptr<void> Client::requestIcons()
{
    // The users are copied under the lock, so that the icon store and the web service are called
    // without it.
    std::vector<std::shared_ptr<UserInfo>> users;
    {
        std::lock_guard lock(m_stateMutex);
        for (const auto& [id, user] : m_users) {
            users.push_back(user);
        }
    }
    // Each key is asked for once per run: the icon store answers true for it only the first time.
    std::vector<std::string> keys;
    for (const auto& user : users) {
        std::string key = user->getIcon();
        if (m_iconStore->markRequested(key)) {
            keys.push_back(std::move(key));
        }
    }
    return keys.empty() ? nullptr : m_web->getIcon(keys);
}

// --- web-service facade

void Client::setWebBaseUrl(const std::string& address)
{
    framework::ContextClient::setWebBaseUrl(address);
    m_web->setBaseUrl(address);
}

void Client::applyPendingName()
{
    std::optional<std::string> name;
    {
        std::lock_guard lock(m_stateMutex);
        // The swap takes the name and leaves the member empty, so each stored name is applied
        // once. setName runs after the lock is released.
        name.swap(m_pendingName);
    }
    if (name) {
        setName(*name);
    }
}

std::pair<std::string, int64_t> Client::requestMigrationCode()
{
    auto* settings = option();
    if (!settings) {
        // Without options there are no credentials to send; the caller gets an empty code and 0.
        return { {}, 0 };
    }
    return m_web->getMigrationCode(settings->accessId.load(), settings->securityCode.get());
}

void Client::requestRanking(int32_t area, int32_t type)
{
    // Negative numbers name no ranking; they would go out as huge unsigned ones.
    if (area < 0 || type < 0) {
        return;
    }
    m_web->getRanking(static_cast<uint32_t>(area), static_cast<uint32_t>(type));
}

void Client::RankingOwner::requestRanking(int32_t area, int32_t type)
{
    m_client.requestRanking(area, type);
}

std::shared_ptr<void> Client::orderShopItem(const ShopItem& item)
{
    return m_web->orderShopItem(item.skuId);
}

std::shared_ptr<void> Client::purchaseShopItem(const ShopItem& item)
{
    return m_web->purchaseShopItem(item.skuId, 0);
}

// Differs from purchaseShopItem only in the last argument, which is 1 here and 0 there.
std::shared_ptr<void> Client::purchaseShopItemChecked(const ShopItem& item)
{
    return m_web->purchaseShopItem(item.skuId, 1);
}

void Client::linkVoskId(const LoginParam& param)
{
    m_web->linkVoskId(param);
}

std::pair<int64_t, int64_t> Client::getMarkerRecord(int kind) const
{
    const Marker marker = getMarker(kind);
    return { marker.marker, marker.last };
}

std::shared_ptr<Tournament> Client::getTournament() const
{
    std::lock_guard lock(m_stateMutex);
    return m_tournament;
}

void Client::setTournament(std::shared_ptr<Tournament> tournament)
{
    std::lock_guard lock(m_stateMutex);
    m_tournament = std::move(tournament);
}

void Client::requestUserInfo(uint32_t userId)
{
    m_web->getUserInfo(userId);
    m_web->getProfileImage(userId);
}

std::array<Client::Marker, Client::kMarkerCount> Client::getMarkers() const
{
    std::lock_guard lock(m_stateMutex);
    return m_markers;
}

Client::Marker Client::getMarker(int kind) const
{
    std::lock_guard lock(m_stateMutex);
    // A kind outside the table yields a default Marker, so callers need not check the range.
    return kind >= 0 && kind < kMarkerCount ? m_markers[static_cast<size_t>(kind)] : Marker {};
}

void Client::setMarkerRecord(int kind, int64_t marker, int64_t last)
{
    if (kind < 0 || kind >= kMarkerCount) {
        return;
    }
    std::lock_guard lock(m_stateMutex);
    m_markers[static_cast<size_t>(kind)] = { marker, last };
}

// Moves both numbers of the marker up to the highest of the three and tells the web service. With
// a marker of 60, a last of 70 and a value of 50, both become 70. A smaller value does not lower
// either number, but the service is still told.
void Client::raiseSeenMarker(WebService::MarkerKind kind, int64_t value)
{
    int64_t raised = 0;
    {
        std::lock_guard lock(m_stateMutex);
        Marker& marker = m_markers[static_cast<size_t>(kind)];
        raised = std::max({ value, marker.last, marker.marker });
        marker.marker = marker.last = raised;
    }
    m_web->setMarker(kind, raised);
}

void Client::raiseServerMarker(WebService::MarkerKind kind, int64_t value)
{
    int64_t raised = 0;
    {
        std::lock_guard lock(m_stateMutex);
        Marker& marker = m_markers[static_cast<size_t>(kind)];
        // Only the marker moves here; last keeps its value, which is how this differs from
        // raiseSeenMarker. With a marker of 60, a last of 40 and a value of 80, the marker becomes
        // 80 and last stays 40.
        raised = std::max(value, marker.marker);
        marker.marker = raised;
    }
    m_web->setMarker(kind, raised);
}

// Opens the account page in a web view and waits for a token. Each load after the first runs the
// script, and the script's result comes back to onScriptResult, which dispatches the login event
// and closes the view. The return value says only that the opening was posted.
bool Client::openAccountLoginPage()
{
    const std::string page = addresses().accountPage;
    auto request = std::make_shared<platform::WebView::Param>(page);
    request->options |= platform::WebView::kOptionBareView;
    auto open = std::make_shared<event::OpenUrlEvent>(request);
    // The first load is the page itself opening; the token is read from the pages after it.
    auto firstLoadSeen = std::make_shared<std::atomic<bool>>(false);
    open->onLoaded = [firstLoadSeen](platform::WebViewHelper& helper, const std::string&) {
        if (!firstLoadSeen->exchange(true)) {
            return;
        }
        helper.runScript(kTokenScript);
    };
    // The expected origin is fixed when the page is opened, so later navigation cannot change what
    // the result is compared with.
    const std::string trusted = originOf(page);
    // Held weakly, so that an open page does not keep the context alive. If the context has gone
    // by the time a token arrives, the token is dropped and the view still closes.
    std::weak_ptr<framework::Context> owner = context();
    open->onScriptResult = [owner, trusted](platform::WebViewHelper& helper, const std::string& token) {
        // An empty result leaves the view open, so that a later page can still deliver the token.
        if (token.empty()) {
            return;
        }
        // Only the account page's own host may hand over a sign-in token.
        const auto view = helper.getWebView();
        const std::string loaded = view && view->result ? view->result->loadedUrl : std::string();
        // The empty check matters when the account page is no http or https address: its origin is
        // then empty and would equal that of any other such page.
        if (trusted.empty() || originOf(loaded) != trusted) {
            return;
        }
        if (const auto held = owner.lock()) {
            held->dispatchEvent(std::make_shared<event::VoskIdLoginEvent>(token));
        }
        helper.close();
    };
    postEvent(std::move(open));
    return true;
}

void Client::unmarkAchievementsAfterMarker()
{
    // The achievement marker is the boundary: this function unmarks the records after it, and
    // markAchievementsUpToMarker marks those up to it. Without a store neither does anything.
    if (AchievementStore* store = getAchievementStore())
        store->getRecords()->unmarkAfter(getMarkerValue(WebService::achievement));
}

void Client::markAchievementsUpToMarker()
{
    if (AchievementStore* store = getAchievementStore())
        store->getRecords()->markUpTo(getMarkerValue(WebService::achievement));
}

} // namespace kren::client
