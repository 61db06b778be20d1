// Getting to a table: the game requests built on the greeting template, the per-area game modes, the
// queries about the current request or battle, the two in-game requests, the invitation, match and
// no-match queues, and the offers with their checks.

#include "kren/client/session/Client.h"

#include "kren/client/records/GuideManager.h"
#include "kren/client/session/Decimal.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/OfferedEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/server/Config.h"
#include "kren/server/ExCommand.h"
#include "kren/server/GameMessages.h"
#include "kren/server/ParseUnsigned.h"
#include "kren/sight/Sight.h"

#include <algorithm>
#include <limits>

namespace kren::client {

namespace message = server::message;
namespace key = server::key;
namespace word = server::word;

namespace {

// These numbers travel in the notice field of an invitation record or an offer status. Zero means
// no notice, and onMatch and onNotMatch do not queue a record that carries it.
constexpr uint32_t kInviteNotice = 739327783;
constexpr uint32_t kMatchNoticeA = 466604469;
constexpr uint32_t kMatchNoticeB = 46563343;
constexpr uint32_t kNotMatchNoticeA = 1289021920;
constexpr uint32_t kNotMatchNoticeB = 1440594010;
constexpr uint32_t kNotMatchNoticeD = 1019092335;
constexpr uint32_t kFollowCanGrowNotice = 1505406374;
constexpr uint32_t kFollowFullNotice = 899665881;
constexpr uint32_t kStonesShortNotice = 133861841;
// Name, key, area, user id, number.
constexpr size_t kInviteArgs = 5;

} // namespace

// --- requests

void Client::beginGameRequest()
{
    // Each request function calls this before it writes its own parameters into the same greeting
    // template. A name left by the web worker is taken over here, on the thread that owns the
    // template.
    applyPendingName();
    helloCommand().keepIdentity();
}

void Client::setCurrentArea(int32_t area)
{
    m_currentArea = area;
    // Without options the choice lasts only in memory.
    if (auto* settings = option()) {
        settings->selectArea = area;
        settings->markDirty();
    }
}

// Remembers the mode chosen for an area, in memory and in the options. Modes 1, 2 and 3 are all
// stored as 1, while 0 and values outside that range are kept as given. Areas outside 0 to
// kAreaCount - 1 are ignored.
void Client::storeAreaMode(int32_t area, int32_t mode)
{
    if (area < 0 || area >= framework::Option::kAreaCount) {
        return;
    }
    const int32_t stored = mode >= 1 && mode <= 3 ? 1 : mode;
    m_areaModes[area] = stored;
    if (auto* settings = option()) {
        settings->setAreaGameMode(area, stored);
        settings->markDirty();
    }
}

void Client::requestAreaGame(int32_t area)
{
    beginGameRequest();
    // For the rules a negative area counts as 0; cast directly, -1 would become 4294967295.
    setRules(server::Config::create(static_cast<uint32_t>(std::max(area, 0))));
    setCurrentArea(area);
    storeAreaMode(area, 0);
    // The request is remembered beside the template, because the queries about the game answer
    // from it until a battle is set up.
    m_request.mode = 0;
    m_request.area = area;
    setRequestInt(std::string(key::kGameMode), 0);
    setRequestUnsigned(std::string(key::kArea), static_cast<uint32_t>(area));
    sendGameRequest();
}

void Client::requestAreaGameMode1(int32_t area)
{
    beginGameRequest();
    setRules(server::Config::create(static_cast<uint32_t>(std::max(area, 0))));
    setCurrentArea(area);
    storeAreaMode(area, 1);
    m_request.mode = 1;
    m_request.area = area;
    setRequestInt(std::string(key::kGameMode), 1);
    setRequestUnsigned(std::string(key::kArea), static_cast<uint32_t>(area));
    sendGameRequest();
}

void Client::requestSetGame(int32_t area, const std::string& setId, uint32_t creatorUserId)
{
    beginGameRequest();
    setRules(server::Config::create(static_cast<uint32_t>(std::max(area, 0))));
    setCurrentArea(area);
    // The area remembers mode 1 although the request goes out with mode 3, so the saved setting
    // does not distinguish a set game from a mode 1 game.
    storeAreaMode(area, 1);
    m_request.mode = 3;
    m_request.area = area;
    m_request.setId = setId;
    m_request.creatorUserId = creatorUserId;
    setRequestInt(std::string(key::kGameMode), 3);
    setRequestUnsigned(std::string(key::kArea), static_cast<uint32_t>(area));
    setRequestString(std::string(key::kSetId), setId);
    setRequestUnsigned(std::string(key::kCreatorUserId), creatorUserId);
    sendGameRequest();
}

// Only the mode and the game id are given, so the current area, its saved mode and the rules stay
// as they were.
void Client::requestGameById(const std::string& gameId)
{
    beginGameRequest();
    m_request.mode = 0;
    m_request.gameId = gameId;
    setRequestInt(std::string(key::kGameMode), 0);
    setRequestString(std::string(key::kGameId), gameId);
    sendGameRequest();
}

void Client::requestDeskGame(const std::string& deskId)
{
    beginGameRequest();
    m_request.mode = 2;
    m_request.deskId = deskId;
    setRequestInt(std::string(key::kGameMode), 2);
    setRequestString(std::string(key::kDeskId), deskId);
    sendGameRequest();
}

void Client::setRequestInt(const std::string& name, int32_t value)
{
    helloCommand().set(name, std::to_string(value));
}

// Ids use the full unsigned range and need their own conversion: 3000000000 passed through
// setRequestInt would be written as -1294967296.
void Client::setRequestUnsigned(const std::string& name, uint32_t value)
{
    helloCommand().set(name, std::to_string(value));
}

void Client::setRequestString(const std::string& name, const std::string& value)
{
    helloCommand().set(name, value);
}

// Zero is expressed by leaving the parameter out, and erasing it also removes a value that an
// earlier call put into the template.
void Client::setRequestIntOrRemove(const std::string& name, int32_t value)
{
    if (value == 0) {
        helloCommand().erase(name);
    } else {
        setRequestInt(name, value);
    }
}

// The last step of each game request. It drops what belonged to the previous battle before
// posting, so that the command number starts from 0 and the queries keyed on kBattleSetUp answer
// from m_request. The parameters must already be in the template by now.
void Client::sendGameRequest()
{
    m_lastCommandNumber = 0;
    clearFlags(kAbortAllowed | kBattleRecordDiscarded | kBattleSetUp);
    m_battle = {};
    // The development keys are reached only in development mode, which this program never runs in.
    if (lacksMilestoneAchievement()) {
        setRequestString(std::string(key::kDontMatchPlayer), std::string(word::kTrue));
        setRequestString(std::string(key::kDontInviteOffer), std::string(word::kTrue));
    }
    // The level goes out only for a known own user who is neither professional, guest nor member.
    if (const auto own = getOwnUser(); own && !own->isPro() && !own->isGuest() && !own->isMember()) {
        setRequestInt(std::string(key::kLevel), own->getLevel());
    }
    post(helloCommand());
}

// --- area settings

void Client::loadAreaSettings()
{
    if (auto* settings = option()) {
        m_currentArea = settings->selectArea.load();
        for (int32_t area = 0; area < framework::Option::kAreaCount; ++area) {
            // An area with no saved mode gets no map entry, and getAreaGameMode reports 0 for it.
            // The values go straight into the map, because storeAreaMode would mark the options as
            // changed while they are merely being read.
            if (const auto mode = settings->getAreaGameMode(area)) {
                m_areaModes[area] = *mode;
            }
        }
    }
    m_guideManager->loadGuideDatabase();
}

void Client::setArea(int32_t area)
{
    setCurrentArea(area);
}

void Client::setAreaGameMode(int32_t area, int32_t mode)
{
    storeAreaMode(area, mode);
}

int32_t Client::toggleAreaGameMode(int32_t area)
{
    // Every mode other than 0 switches back to 0, and 0 switches to 1.
    const int32_t next = getAreaGameMode(area) == 0 ? 1 : 0;
    storeAreaMode(area, next);
    return next;
}

int32_t Client::getAreaGameMode(int32_t area) const
{
    const auto found = m_areaModes.find(area);
    return found == m_areaModes.end() ? 0 : found->second;
}

// --- queries

bool Client::isPrivateGame() const
{
    // A battle mode of -1 means that none is known yet, and the mode of the request decides
    // instead.
    return isPrivateGameMode(m_battle.mode != -1 ? m_battle.mode : m_request.mode);
}

bool Client::isOfferAllowed() const
{
    if (isPrivateGame()) {
        return false;
    }
    const auto config = getConfig();
    // Before any rules are known, offers count as allowed; afterwards the flag in the rules can
    // forbid them.
    return !config || (config->gameFlags & server::Config::kGameFlagDontInviteOffer) == 0;
}

uint32_t Client::getCreatorUserId() const
{
    // Once the battle is set up its own data is authoritative. Until then the answer is what was
    // last requested, and getDeskId and getSetId choose in the same way.
    return hasFlag(kBattleSetUp) ? m_battle.creatorUserId : m_request.creatorUserId;
}

std::string Client::getDeskId() const
{
    return hasFlag(kBattleSetUp) ? m_battle.deskId : m_request.deskId;
}

std::string Client::getSetId() const
{
    return hasFlag(kBattleSetUp) ? m_battle.setId : m_request.setId;
}

// --- in-game requests

void Client::sendAbortRequest()
{
    post(server::makeExCommand(message::kAbortGameReq));
}

// Sends the discard that the local player's own logic proposes. Nothing goes out when there is no
// local player or no tile to give.
void Client::sendAutoDiscard()
{
    const auto local = getLocalPlayer();
    if (!local) {
        return;
    }
    const tov::mj::DiscardRecord choice = local->defaultDiscard();
    if (!choice.tile) {
        return;
    }
    tov::Command command(tov::kCmdSutehai, 0);
    command.addArgString(std::string(choice.tile->text()));
    // The tile text is the first argument; the command name added here is an optional second one,
    // present only when the proposed discard carries the flag.
    if (choice.flags & tov::mj::DiscardRecord::kTsumogiri) {
        command.addArgString(std::string(tov::commandName(tov::kCmdTsumogiri)));
    }
    sendCommand(command);
}

// --- invitations

std::shared_ptr<InviteBattle> Client::makeInvite(
    const tov::Command& command, int32_t kind, uint32_t notice) const
{
    // Reads arguments 1 to 4 without checking that they exist, so callers must first compare the
    // count with kInviteArgs. An unreadable area becomes -1 and an unreadable number 0. Without a
    // context the time of receipt is 0.
    auto record = std::make_shared<InviteBattle>();
    record->kind = kind;
    record->notice = notice;
    record->key = command.getArg(1);
    record->area = decimalOr(command.getArg(2), -1);
    record->userId = server::parseUnsigned(command.getArg(3));
    record->number = decimalOr(command.getArg(4), 0);
    const auto owner = context();
    record->received = owner ? owner->nowSeconds() : 0;
    return record;
}

void Client::onInvite(const tov::Command& command)
{
    if (command.argCount() < kInviteArgs) {
        return;
    }
    const auto record = makeInvite(command, InviteBattle::kInvite, kInviteNotice);
    // Matching entries are removed before the push, so the new record cannot be caught by its own
    // removal. The no-match queue is cleaned too, since a new invitation supersedes an earlier
    // refusal that matches it.
    m_inviteQueue.removeIf(*record);
    m_notMatchQueue.removeIf(*record);
    m_inviteQueue.push(record);
    if (const auto sight = getCurrentSight()) {
        sight->closeInviteDialogForEvent(record);
        sight->showNextInvite();
    }
}

void Client::onMatch(const tov::Command& command)
{
    if (command.argCount() < kInviteArgs) {
        return;
    }
    const std::string type = command.get(std::string(key::kType));
    // An unknown type gives notice 0. Such a match still consumes the accepted offer and updates
    // the dialogs, but it is not queued.
    const uint32_t notice = type == word::kTypeA ? kMatchNoticeA : type == word::kTypeB ? kMatchNoticeB : 0;
    consumeAcceptedOffer(command.getArg(1));
    const auto record = makeInvite(command, InviteBattle::kMatch, notice);
    if (notice != 0) {
        m_notMatchQueue.removeIf(*record);
        m_matchQueue.push(record);
    }
    notifyInvite(record);
}

void Client::onNotMatch(const tov::Command& command)
{
    if (command.argCount() < kInviteArgs) {
        return;
    }
    const std::string type = command.get(std::string(key::kType));
    uint32_t notice = 0;
    if (type == word::kTypeA) {
        notice = kNotMatchNoticeA;
    } else if (type == word::kTypeB) {
        notice = kNotMatchNoticeB;
    } else if (type == word::kTypeD) {
        // Only this type also withdraws the match request that the current sight is making.
        notice = kNotMatchNoticeD;
        if (const auto sight = getCurrentSight()) {
            sight->cancelMatchRequest();
        }
    }
    // As with matches, a record without a notice is not queued but still goes through
    // notifyInvite, which takes the invitation it answers out of the invite queue.
    const auto record = makeInvite(command, InviteBattle::kNotMatch, notice);
    if (notice != 0) {
        m_notMatchQueue.removeIf(*record);
        m_notMatchQueue.push(record);
    }
    notifyInvite(record);
}

void Client::notifyInvite(const std::shared_ptr<InviteBattle>& record)
{
    // The queue is cleaned before the sight is called, so that showNextInvite does not find an
    // invitation that has just been settled. The old dialog is closed before the next one is
    // shown.
    m_inviteQueue.removeIf(*record);
    if (const auto sight = getCurrentSight()) {
        sight->closeInviteDialogForEvent(record);
        sight->showNextInvite();
    }
}

// Looks without removing. Matches come before no-matches and plain invitations last, each kind
// only if asked for; a null front in the first two queues falls through to the next kind. The
// caller takes a handled record out with removeInvite.
std::shared_ptr<InviteBattle> Client::peekInvite(bool invites, bool matches, bool notMatches) const
{
    if (matches && !m_matchQueue.empty()) {
        if (auto front = m_matchQueue.front()) {
            return front;
        }
    }
    if (notMatches && !m_notMatchQueue.empty()) {
        if (auto front = m_notMatchQueue.front()) {
            return front;
        }
    }
    return invites ? m_inviteQueue.front() : nullptr;
}

// Sends the user id, the key and the accept or reject word, in that order. A user id of 0 or an
// empty key cannot identify an invitation and sends nothing. The record stays in its queue.
void Client::replyInvite(uint32_t userId, const std::string& inviteKey, bool accept)
{
    if (userId == 0 || inviteKey.empty()) {
        return;
    }
    tov::Command command = server::makeExCommand(message::kInviteOk);
    command.addArgString(std::to_string(userId));
    command.addArgString(inviteKey);
    command.addArgString(std::string(accept ? word::kAccept : word::kReject));
    post(command);
}

void Client::removeInvite(const std::shared_ptr<InviteBattle>& invite)
{
    // The caller need not know which queue holds the record, so all three are tried.
    m_inviteQueue.removeObject(invite);
    m_matchQueue.removeObject(invite);
    m_notMatchQueue.removeObject(invite);
}

// --- offers

bool Client::hasPendingOffer(uint32_t userId) const
{
    // Takes m_stateMutex itself; callers such as refreshUser and cancelOffer do not hold it at
    // that point.
    std::lock_guard lock(m_stateMutex);
    return std::any_of(m_pendingOffers.begin(), m_pendingOffers.end(),
        [userId](const std::shared_ptr<Offer>& offer) { return offer->userId == userId; });
}

void Client::updateHasOffer()
{
    bool any = false;
    {
        // The lock covers only the look at the list; the option is written after it is released.
        std::lock_guard lock(m_stateMutex);
        any = !m_pendingOffers.empty();
    }
    if (auto* settings = option()) {
        settings->hasOffer = any;
        settings->markDirty();
    }
}

std::vector<Client::Offer> Client::getPendingOffers() const
{
    std::lock_guard lock(m_stateMutex);
    // Offers are returned by value, because the shared objects can be changed by onOffer once the
    // lock is gone.
    std::vector<Offer> copy;
    for (const auto& offer : m_pendingOffers) {
        copy.push_back(*offer);
    }
    return copy;
}

std::vector<Client::Offer> Client::getAcceptedOffers() const
{
    std::lock_guard lock(m_stateMutex);
    std::vector<Offer> copy;
    for (const auto& offer : m_acceptedOffers) {
        copy.push_back(*offer);
    }
    return copy;
}

std::pair<int32_t, int32_t> Client::getOfferedCounts() const
{
    std::lock_guard lock(m_stateMutex);
    return { m_offeredCounts[0], m_offeredCounts[1] };
}

// Applies the server's word on one offer. The first argument is a sign and a user id: "+123" with
// a stone count adds an offer to user 123, and "-123" ends it or, with an invite key, marks it
// accepted. A lone sign is too short and is ignored.
void Client::onOffer(const tov::Command& command)
{
    const std::string& signed_ = command.getArg(1);
    if (signed_.size() < 2) {
        return;
    }
    const uint32_t userId = server::parseUnsigned(std::string_view(signed_).substr(1));
    {
        std::lock_guard lock(m_stateMutex);
        const auto found = std::find_if(m_pendingOffers.begin(), m_pendingOffers.end(),
            [userId](const std::shared_ptr<Offer>& offer) { return offer->userId == userId; });
        if (signed_[0] == '+') {
            // A second "+" for the same user changes nothing, so an offer repeated after a
            // reconnect is not counted twice. Without the stone count no offer is recorded.
            if (found == m_pendingOffers.end() && command.argCount() > 2) {
                auto offer = std::make_shared<Offer>();
                offer->userId = userId;
                offer->stones = decimalOr(command.getArg(2), 0);
                offer->member = command.get(std::string(key::kMember)) == word::kTrue;
                m_pendingOffers.push_back(std::move(offer));
            }
        } else if (signed_[0] == '-') {
            if (found != m_pendingOffers.end()) {
                std::string invite;
                // An invite key means the offer led to an invitation. The same object then stands
                // in both lists, and its stones stay reserved until consumeAcceptedOffer sees a
                // match with that key. Without a key the offer is simply dropped.
                if (command.get(std::string(key::kInvite), invite)) {
                    (*found)->inviteKey = invite;
                    m_acceptedOffers.push_back(*found);
                } else {
                    m_pendingOffers.erase(found);
                }
            }
        }
    }
    // This runs after the lock is released, since refreshUser queries the follow and offer lists
    // and takes the lock again. The own user is refreshed too, because the stones left to offer
    // depend on the pending list.
    const UserInfoAttr attributes { 1, 0, 0 };
    if (const auto user = findUserInfo(userId)) {
        refreshUser(user, attributes);
    }
    if (const auto own = getOwnUser()) {
        refreshUser(own, attributes);
    }
    updateHasOffer();
}

// Ends the offers accepted under this invite key once the match has come. Each is removed from
// both lists, and the affected users are collected so that they can be refreshed outside the lock.
void Client::consumeAcceptedOffer(const std::string& inviteKey)
{
    std::vector<uint32_t> consumed;
    {
        std::lock_guard lock(m_stateMutex);
        for (auto accepted = m_acceptedOffers.begin(); accepted != m_acceptedOffers.end();) {
            if ((*accepted)->inviteKey != inviteKey) {
                ++accepted;
                continue;
            }
            const uint32_t userId = (*accepted)->userId;
            const auto pending = std::find_if(m_pendingOffers.begin(), m_pendingOffers.end(),
                [userId](const std::shared_ptr<Offer>& offer) { return offer->userId == userId; });
            if (pending != m_pendingOffers.end()) {
                m_pendingOffers.erase(pending);
            }
            // The iterator continues from what erase returns; the loop header has no increment for
            // this reason.
            accepted = m_acceptedOffers.erase(accepted);
            consumed.push_back(userId);
        }
    }
    for (const uint32_t userId : consumed) {
        if (const auto user = findUserInfo(userId)) {
            refreshUser(user, { 1, 0, 0 });
        }
    }
    updateHasOffer();
}

void Client::onOffered(const tov::Command& command)
{
    if (command.argCount() < 3) {
        return;
    }
    // The counts come as one pair or two, and two pairs are added together: arguments 3, 10, 2 and
    // 5 give 5 and 15. The sums use 64 bits, because two large 32-bit values could overflow before
    // the clamp brings them into the range from 0 to 2147483647.
    int64_t first = decimalOr(command.getArg(1), 0);
    int64_t second = decimalOr(command.getArg(2), 0);
    if (command.argCount() >= 5) {
        first += decimalOr(command.getArg(3), 0);
        second += decimalOr(command.getArg(4), 0);
    }
    const auto clampCount = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
    };
    const int32_t a = clampCount(first);
    const int32_t b = clampCount(second);
    {
        std::lock_guard lock(m_stateMutex);
        m_offeredCounts = { a, b };
    }
    postEvent(std::make_shared<event::OfferedEvent>(a, b));
}

void Client::sendOfferCommand(uint32_t userId, int32_t stones)
{
    // Only the message is sent. The pending list changes when the server answers with its own
    // offer message and onOffer handles it, so hasPendingOffer can still be false right after this
    // call.
    tov::Command command = server::makeExCommand(message::kOffer);
    command.addArgString("+" + std::to_string(userId));
    command.addArgString(std::to_string(stones));
    post(command);
}

void Client::sendOffer(const UserInfo& user)
{
    sendOfferCommand(user.pid, user.offerStone);
}

// A result of true means that the cancellation was sent, not that the offer is gone; it stays
// pending until onOffer removes it. False means there was nothing to cancel.
bool Client::cancelOffer(uint32_t userId)
{
    if (!hasPendingOffer(userId)) {
        return false;
    }
    tov::Command command = server::makeExCommand(message::kOffer);
    command.addArgString("-" + std::to_string(userId));
    post(command);
    return true;
}

// The own stones less those bound in pending offers. The result can be negative: 100 stones with
// offers of 60 and 70 leave -30. The own user is fetched before the lock is taken, because
// getOwnUser locks as well.
int32_t Client::getRemainingOfferStones() const
{
    const auto own = getOwnUser();
    if (!own) {
        return 0;
    }
    int64_t remaining = own->getStones();
    std::lock_guard lock(m_stateMutex);
    for (const auto& offer : m_pendingOffers) {
        remaining -= offer->stones;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(
        remaining, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t Client::getOfferCapacity() const
{
    const auto own = getOwnUser();
    // Limited by the paid stones too: with 50 remaining and 20 of them paid, the capacity is 20.
    // Without an own user it is 0.
    return own ? std::min(getRemainingOfferStones(), own->paidStone.load()) : 0;
}

// Returns true when an offer to this user is possible. On false the notice gives the reason, or 0
// when a user is unknown or an offer is already pending. On true the notice is not written, so
// callers should read it only after a refusal.
bool Client::getOfferStatus(uint32_t userId, OfferStatus& status) const
{
    const auto own = getOwnUser();
    const auto user = findUserInfo(userId);
    if (!own || !user) {
        status.notice = 0;
        return false;
    }
    status.name = user->getName();
    status.cost = user->offerStone;
    status.shortfall = 0;
    const int32_t remaining = getRemainingOfferStones();
    if (hasPendingOffer(userId)) {
        status.notice = 0;
        return false;
    }
    // An offered user takes a place in the combined follow and offer list, so someone not yet
    // followed needs a free one. The notice depends on whether the maximum can still grow towards
    // the limit.
    if (!isFollowing(userId) && countFollowAndOfferIds() >= own->followMax) {
        status.notice = own->followMax < own->followLimit ? kFollowCanGrowNotice : kFollowFullNotice;
        return false;
    }
    if (remaining < status.cost) {
        status.notice = kStonesShortNotice;
        // With a cost of 50 and 30 stones remaining the shortfall is 20.
        status.shortfall = status.cost - remaining;
        return false;
    }
    return true;
}

} // namespace kren::client
