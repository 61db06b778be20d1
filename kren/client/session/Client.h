#pragma once
// The game's one session object. It is the game-server protocol client (it mirrors the table and owns
// the socket thread), it owns the web-service client, it keeps the user, follow, offer, invitation,
// request and battle state of the logged-in player, and it is where the threads hand over: the socket
// thread queues incoming commands into it, the web worker posts events into it, and once per frame
// `update` hands both queues to the current scene and the context.
//
// It is the context's client (`framework::ContextClient`): the context fills its addresses from the text
// table, calls `loadAreaSettings`, `update` every running frame and `shutdown` at the end; the event
// queue is the context client's.
//
// Threads:
// - frame thread: `update`, `handleMessage` and every handler reached from it, `setCurrentSight`,
//   the requests, the accessors;
// - socket thread: `onCommand` (the session replies, turn marks, then the incoming queue) and `onClose`
//   (drop handling, which asks the connector for the first attempt);
// - connector thread: the reconnection attempts after a drop and the timed ones that `update` starts,
//   so that the connect's wait for a silent host never holds a frame (and the socket thread never
//   restarts itself from inside its own run). `tryReconnect` called directly runs on the caller's
//   thread and waits for the connect; one attempt runs at a time;
// - web worker: `postEvent`, `setMarkerRecord`, `getMarkerRecord`, `storeUserInfoEntry`, `getOwnUser`,
//   `setFollowList`, `requestIcons`, the tournament, the icon and ranking stores, `closeConnection`.
// The flags word is atomic; the user, follow, offer, marker and tournament state is guarded by one lock,
// the reconnection counters by another, the current scene by a third; the icon and ranking stores and
// each user record guard themselves. No operation holds a queue's lock
// while it calls out.

#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/InviteBattle.h"
#include "kren/client/session/LoginParam.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/WebService.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/LockedQueue.h"
#include "kren/server/Client.h"
#include "kren/server/ServerSettings.h"
#include "tov/Command.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kren::sight {
class Sight;
class BattleHooks;
} // namespace kren::sight
namespace kren::framework {
class Option;
}
namespace kren::server {
class BinaryServer;
class Config;
} // namespace kren::server

namespace kren::client {

struct BattleRecord;
class GuideManager;
class ShopItem;
class TablePlayer;
class Tournament;

// The decimal number at the start of a text (leading blanks, an optional sign; a minus negates modulo
// 2^32); none when the text holds no digits or the number exceeds 4294967295.
std::optional<uint32_t> parseId(std::string_view text);

// Modes 1 to 3 (area game in mode 1, desk game, set game) are private games.
inline bool isPrivateGameMode(int32_t mode)
{
    return mode >= 1 && mode <= 3;
}

class Client : public server::Client, public framework::ContextClient, public RixOwner {
public:
    // Bits of the flags word.
    static constexpr uint32_t kBinaryServerMade = 0x1;
    static constexpr uint32_t kBinaryServerRunning = 0x2;
    static constexpr uint32_t kLoginSent = 0x4;
    static constexpr uint32_t kReconnecting = 0x8;
    static constexpr uint32_t kLoggedIn = 0x10;
    static constexpr uint32_t kClosedByClient = 0x20;
    static constexpr uint32_t kGameStartSent = 0x40;
    static constexpr uint32_t kAbortAllowed = 0x80;
    static constexpr uint32_t kBattleRecordDiscarded = 0x100;
    static constexpr uint32_t kRestoringGame = 0x200;
    static constexpr uint32_t kCommandDrainPaused = 0x400;
    static constexpr uint32_t kBattleEndedInactive = 0x800;
    static constexpr uint32_t kBattleSetUp = 0x1000;

    static constexpr int32_t kDefaultPort = 1326;
    static constexpr int32_t kMaxReconnectAttempts = 100;
    // Delay before the next timed attempt, by the attempts counted so far (the last entry repeats).
    static constexpr std::array<int64_t, 5> kReconnectDelaysMs { 120, 500, 1000, 2000, 3000 };
    // A silent host costs an attempt no more than this.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int64_t kNoAttempt = std::numeric_limits<int64_t>::min();
    // The achievement that opens matching with other players.
    static constexpr int32_t kMilestoneAchievement = 2000;
    static constexpr int32_t kMarkerCount = 7;
    // The follow user list never holds more entries than this (20 pages of the follow tab), whatever
    // follow maximum or follow list the server sends.
    static constexpr int32_t kFollowListCapacity = 1000;

    // Nanoseconds of a monotonic clock.
    using SteadyClock = std::function<int64_t()>;
    using WebServiceFactory = std::function<std::unique_ptr<WebService>(Client& owner)>;
    using ReturnCallback = std::function<void()>;

    struct Offer {
        uint32_t userId = 0;
        int32_t stones = 0;
        bool member = false;
        std::string inviteKey; // empty until the offer became an invitation
    };

    // One marker record of the user information: what the player has acknowledged, and the newest
    // item the service holds; something is new while the marker is below the last.
    struct Marker {
        int64_t marker = 0;
        int64_t last = 0;
    };

    // A server that sends this many commands while no scene takes them is not followed any further.
    static constexpr size_t kMaxIncomingCommands = 65536;

    // Incoming commands: pushed by the socket thread, popped by the frame thread. Each keeps the number
    // of the connection it came in on.
    class MessageQueue {
    public:
        // False, and nothing queued, when the queue holds kMaxIncomingCommands already.
        bool push(const tov::Command& command, uint64_t connection = 0);
        // The front, removed; an empty command when none.
        tov::Command popMessage();
        // The same, with the connection the command came in on (0 when none).
        tov::Command popMessage(uint64_t& connection);
        void clear();
        bool empty() const { return m_count.load() == 0; }
        size_t size() const { return m_count.load(); }

    private:
        struct Entry {
            tov::Command command;
            uint64_t connection = 0;
        };
        mutable std::mutex m_mutex;
        std::deque<Entry> m_commands;
        std::atomic<size_t> m_count { 0 };
    };

    // `webService` makes the web-service client (none: the real one over the web API).
    Client(std::weak_ptr<framework::Context> context, std::shared_ptr<tov::socket::TcpSocket> socket,
        const WebServiceFactory& webService = {},
        const server::ServerSettings& settings = server::ServerSettings::defaults());
    ~Client() override;

    // --- as the protocol client
    void onTurnChanged(int newSeat, int oldSeat) override;
    std::shared_ptr<tov::mj::Player> createPlayer() override;
    void onPlayerAdded(const std::shared_ptr<tov::mj::Player>& player) override;
    void onGameStart() override;
    void onGameEnd(const Seats& standings) override;
    std::shared_ptr<server::BinaryServer> getBinaryServer() override;
    std::string getPlatform() override { return m_platform; }
    void onPlayerInfo(const std::shared_ptr<tov::mj::Player>& player, const tov::Command& command) override;
    void setFlag40() override { setFlags(kGameStartSent); }
    // Socket thread.
    void onCommand(tov::Command& command) override;
    void onClose() override;

    // --- as the context's client
    void setWebBaseUrl(const std::string& address) override;
    void loadAreaSettings() override;
    void startBinaryServer() override;
    void logout(bool keepSession) override;
    void shutdown() override;
    void update() override;
    void sendAbortRequest() override;
    uint32_t getOwnPlayerId() const override;
    std::string getOwnDisplayName() const override;
    int32_t countFollowAndOfferIds() const override;
    int32_t getFollowMax() const override;
    int32_t getFollowLimit() const override;

    // --- as the web-service client's owner
    void postEvent(std::shared_ptr<zek::event::Event> event) override
    {
        ContextClient::postEvent(std::move(event));
    }
    std::shared_ptr<framework::Context> getRixContext() override { return context(); }
    framework::Option& getRixOption() override;
    std::shared_ptr<UserInfo> findUserInfo(uint32_t userId) override
    {
        return static_cast<const Client&>(*this).findUserInfo(userId);
    }
    std::string readServerPublicKey() override { return readServerPublicKey(0); }
    // Drops the own user record and queues a login job.
    void login(const LoginParam& param);
    using server::Client::login;

    // --- flags and clock
    uint32_t flags() const override { return m_flags.load(); }
    bool hasFlag(uint32_t bit) const { return (m_flags.load() & bit) != 0; }
    void setFlags(uint32_t bits) { m_flags.fetch_or(bits); }
    void clearFlags(uint32_t bits) { m_flags.fetch_and(~bits); }
    void setSteadyClock(SteadyClock clock);
    int64_t steadyNow() const;

    // --- scenes
    void setCurrentSight(const std::shared_ptr<sight::Sight>& sight);
    std::shared_ptr<sight::Sight> getCurrentSight() const;
    uint32_t getCurrentSightKind() const { return m_currentSightKind.load(); }
    uint32_t getPreviousSightKind() const { return m_previousSightKind.load(); }
    std::shared_ptr<sight::BattleHooks> getBattleSight() const;
    bool isBusy() const override;
    void setReturnCallback(ReturnCallback callback) { m_returnCallback = std::move(callback); }
    void clearReturnCallback() { m_returnCallback = nullptr; }

    // --- queues
    using InviteQueue = framework::LockedQueue<std::shared_ptr<InviteBattle>>;
    MessageQueue& incoming() { return m_incoming; }
    InviteQueue& inviteQueue() { return m_inviteQueue; }
    InviteQueue& matchQueue() { return m_matchQueue; }
    InviteQueue& notMatchQueue() { return m_notMatchQueue; }

    // --- table players
    std::shared_ptr<TablePlayer> getPlayerBySeat(int seat) const;
    std::shared_ptr<TablePlayer> findPlayer(const std::string& seatCode) const;
    std::shared_ptr<TablePlayer> getLocalPlayer() const;
    std::shared_ptr<TablePlayer> getTurnPlayer() const;
    bool isLocalNextSeat() const;
    bool isAllLast() const;
    std::shared_ptr<server::Config> getConfig() const;
    int getWallCount() const { return wallCount(); }
    void clearTurnMarksExcept(int seat);
    void clearTurnMarks() { clearTurnMarksExcept(-1); }
    void markLocalPlayerActive();
    void markTurnPlayerActive();

    // --- game-server messages (frame thread)
    void handleMessage(tov::Command& command);
    void dispatchCommand(const tov::Command& command);
    void onErrorCommand(const tov::Command& command);
    using VoiceData = std::function<void(const uint8_t* data, size_t size)>;
    using VoicePath = std::function<void(const std::string& path)>;
    void playPlayerVoice(const tov::Command& command, const VoiceData& data, const VoicePath& path);
    // The built-in voices by (voice set, kind): the bytes, or none for indices the table lacks. Called only
    // with indices from 0 to below kVoiceTableBounds.
    struct VoiceClip {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    using VoiceTable = std::function<std::optional<VoiceClip>(int32_t dirno, int32_t kind)>;
    static constexpr std::pair<int32_t, int32_t> kVoiceTableBounds { 64, 256 };
    void setVoiceTable(VoiceTable table) { m_voiceTable = std::move(table); }
    // Where "voice" plays: the context's sound player, from memory and from a file, unless replaced here.
    void setVoiceOutput(VoiceData data, VoicePath file)
    {
        m_voiceData = std::move(data);
        m_voiceFile = std::move(file);
    }
    // "resource/" + the path, when the path stays inside the resource folder; empty otherwise.
    static std::string confineResourcePath(std::string_view path);
    int32_t getLastCommandNumber() const { return m_lastCommandNumber; }

    // --- connection
    // One attempt (also the first connection), on the calling thread, which waits for the connect.
    bool tryReconnect();
    // Whether an attempt is asked of the connector or running there.
    bool isReconnectPending() const;
    void closeConnection() override;
    std::string readServerPublicKey(uint32_t playerId) const;
    void resetSession();
    int32_t getReconnectAttempts() const;
    int64_t getLastReconnectAttempt() const;

    // --- game requests
    void requestAreaGame(int32_t area);
    void requestAreaGameMode1(int32_t area);
    void requestSetGame(int32_t area, const std::string& setId, uint32_t creatorUserId);
    void requestGameById(const std::string& gameId);
    void requestDeskGame(const std::string& deskId);
    void setRequestInt(const std::string& key, int32_t value);
    void setRequestUnsigned(const std::string& key, uint32_t value);
    void setRequestString(const std::string& key, const std::string& value);
    void setRequestIntOrRemove(const std::string& key, int32_t value);
    void setArea(int32_t area);
    int32_t getCurrentArea() const { return m_currentArea; }
    void setAreaGameMode(int32_t area, int32_t mode);
    int32_t toggleAreaGameMode(int32_t area);
    int32_t getAreaGameMode(int32_t area) const;
    bool isPrivateGame() const;
    bool isOfferAllowed() const;
    uint32_t getCreatorUserId() const;
    std::string getDeskId() const;
    std::string getSetId() const;
    std::string getCreatorUserName() const { return m_battle.creatorName; }
    int32_t getRequestArea() const { return m_request.area; }
    int32_t getRequestMode() const { return m_request.mode; }
    int32_t getBattleArea() const { return m_battle.area; }
    int32_t getBattleMode() const { return m_battle.mode; }
    const std::string& getBattleGameKey() const { return m_battle.gameKey; }
    void sendAutoDiscard();

    // --- invitations and offers
    std::shared_ptr<InviteBattle> peekInvite(bool invites, bool matches, bool notMatches) const;
    void replyInvite(uint32_t userId, const std::string& key, bool accept);
    void removeInvite(const std::shared_ptr<InviteBattle>& invite);
    void clearMatchQueue() { m_matchQueue.clear(); }
    void sendOffer(const UserInfo& user);
    void sendOfferCommand(uint32_t userId, int32_t stones);
    bool cancelOffer(uint32_t userId);
    struct OfferStatus {
        uint32_t notice = 0;
        std::string name;
        int32_t cost = 0;
        int32_t shortfall = 0;
    };
    bool getOfferStatus(uint32_t userId, OfferStatus& status) const;
    int32_t getRemainingOfferStones() const;
    int32_t getOfferCapacity() const;
    void consumeAcceptedOffer(const std::string& key);
    std::vector<Offer> getPendingOffers() const;
    std::vector<Offer> getAcceptedOffers() const;
    std::pair<int32_t, int32_t> getOfferedCounts() const;

    // --- guide lines (frame thread)
    GuideManager& getGuideManager() { return *m_guideManager; }

    // --- battle set-up and the game record
    struct BattleSetup {
        int32_t area = -1;
        std::string gameKey;
        int32_t mode = -1;
        uint32_t creatorUserId = 0;
        std::string creatorUserName;
        std::string setId;
        std::string deskId;
        int32_t roundCount = 0;
        std::array<int64_t, 5> waits {}; // sutehai, kamichanaki, tachanaki, tenpai, ready
        bool quickGame = false;
        bool dontMatchPlayer = false;
        bool dontInviteOffer = false;
        bool inviteOnly = false;
    };
    void setupBattle(const BattleSetup& setup);
    void discardBattleRecord();
    std::shared_ptr<BattleRecord> getPendingBattleRecord() const { return m_pendingRecord; }
    std::pair<int64_t, int64_t> getGameTime() const { return { m_gameStart, m_gameEnd }; }
    void initRatingBeforeGame();
    void storeRatingBeforeGame();
    double getRatingBeforeGame() const { return m_ratingBeforeGame; }
    void resetRankings();

    // --- web-service facade
    WebService& webService() { return *m_web; }
    // The player levels held by the web-service client; null when it holds none.
    const PlayerLevelMaster* getPlayerLevelMaster() const { return m_web->playerLevelMaster(); }
    // The web session's achievement master and own records; null without a web service that holds them.
    AchievementStore* getAchievementStore() const override { return m_web->achievementStore(); }
    // The "marked" bit of the own achievement records against the stored achievement marker: cleared on
    // every record not reached or reached after it, set on every record reached up to it.
    void unmarkAchievementsAfterMarker();
    void markAchievementsUpToMarker();
    int64_t getSessionSeconds() const { return m_web->secondsSinceReset(); }
    bool hasWebResponseSinceReset() const { return m_web->hasReplySinceReset(); }
    int64_t getServerTime() const { return m_web->serverTime(); }
    std::array<Marker, kMarkerCount> getMarkers() const;
    Marker getMarker(int kind) const;
    int64_t getMarkerValue(int kind) const override { return getMarker(kind).marker; }
    void setMarkerRecord(int kind, int64_t marker, int64_t last) override;
    void setNoteMarker(int64_t value) { raiseSeenMarker(WebService::note, value); }
    void setInfoMarker(int64_t value) { raiseSeenMarker(WebService::info, value); }
    void setAlbumMarker(int64_t value) { raiseSeenMarker(WebService::album, value); }
    void setShopMarker(int64_t value) { raiseSeenMarker(WebService::shop, value); }
    void setPriorNoteMarker(int64_t value) { raiseServerMarker(WebService::priorNote, value); }
    void setAchievementMarker(int64_t value) override { raiseServerMarker(WebService::achievement, value); }
    std::shared_ptr<render::Image> getProfileImage() const override { return m_web->profileImage(); }
    bool hasProfileImage() const { return getProfileImage() != nullptr; }
    bool lacksMilestoneAchievement() const { return !m_web->isAchieved(kMilestoneAchievement); }
    // Whether the own records hold the achievement as reached.
    bool isAchieved(int32_t achievementId) const { return m_web->isAchieved(achievementId); }
    void requestUserInfo(uint32_t userId);
    void updatePurchaseUserId(const LoginParam& param) { m_web->updatePurchaseUserId(param); }
    // `caller` 1 from the title screen's login chain, else 0.
    void loadUserInfo(uint8_t caller = 0) { m_web->loadUserInfo(caller); }
    bool isUserInfoPending() const { return m_web->isLoadingUserInfo(); }
    WebService::EventArea getEventArea() const { return m_web->eventArea(); }
    int64_t secondsSinceUserInfo() const { return m_web->secondsSinceUserInfo(); }
    void loadAchievementMaster() { m_web->loadAchievement(); }
    void loadPlayerLevelMasters() { m_web->loadPlayerLevelMasters(); }
    void requestAchievements(uint32_t userId) { m_web->getAchievement(userId); }
    void requestAchievements() { m_web->getAchievement(m_web->playerId()); }
    void requestRanking(int32_t area, int32_t type);
    void requestFollow() { m_web->getFollow(); }
    void requestNotes() { m_web->getNote(); }
    void requestPriorNotes() { m_web->getPriorNote(); }
    void requestAlbum() { m_web->getAlbum(); }
    void requestAlbumImage(uint32_t userId, int32_t rarity)
    {
        m_web->requestAlbumImage(userId, rarity, false);
    }
    void requestAlbumThumbnail(uint32_t userId, int32_t rarity)
    {
        m_web->requestAlbumImage(userId, rarity, true);
    }
    void requestShopList() { m_web->getShopList(); }
    void editUserName(const std::string& name) { m_web->editUserInfo(name, std::string()); }
    void editUserComment(const std::string& comment) { m_web->editUserInfo(std::string(), comment); }
    void setProfileImage(const std::vector<uint8_t>& image) { m_web->setProfileImage(image); }
    void requestSetProfileImage() { m_web->clearProfileImage(); }
    std::shared_ptr<void> orderShopItem(const ShopItem& item);
    std::shared_ptr<void> purchaseShopItem(const ShopItem& item);
    std::shared_ptr<void> purchaseShopItemChecked(const ShopItem& item);
    std::shared_ptr<void> checkShopOrder(const std::string& paymentId)
    {
        return m_web->checkShopOrder(paymentId);
    }
    // Sends the token, and "force" when the parameters ask for it.
    void linkVoskId(const LoginParam& param);
    bool hasRanking(int32_t area, int32_t type) const { return m_rankingStore->has(area, type); }
    IconStore& getIconStore() override { return *m_iconStore; }
    RankingStore& getRankingStore() override { return *m_rankingStore; }
    std::pair<int64_t, int64_t> getMarkerRecord(int kind) const override;
    std::shared_ptr<Tournament> getTournament() const override;
    void setTournament(std::shared_ptr<Tournament> tournament) override;
    // The stored account's migration code and its expiry (synchronous).
    std::pair<std::string, int64_t> requestMigrationCode();
    bool useMigrationCode(const std::string& code) { return m_web->useMigrationCode(code); }
    void requestWebImage(const std::string& key, const std::string& address)
    {
        m_web->requestWebImage(key, address);
    }
    // Opens the account sign-in page and picks up its login token.
    bool openAccountLoginPage();

    // --- users, follows and online state
    bool storeUserInfo(const std::shared_ptr<UserInfo>& user, const UserInfoAttr& attributes);
    bool storeUserInfoEntry(std::shared_ptr<UserInfo> user, UserInfoAttr attributes) override;
    void refreshUser(const std::shared_ptr<UserInfo>& user, const UserInfoAttr& attributes);
    void refreshUserById(uint32_t userId, const UserInfoAttr& attributes);
    std::shared_ptr<UserInfo> findUserInfo(uint32_t userId) const;
    bool isKnownUser(uint32_t userId) const { return findUserInfo(userId) != nullptr; }
    std::shared_ptr<UserInfo> getOwnUser() const override;
    void clearUserNewFlags();
    bool isGuestOrPro() const override;
    bool isStaff() const;
    bool isOwnPlayerId(uint32_t id) const { return id != 0 && id == getOwnPlayerId(); }
    void setFollowList(const std::vector<uint32_t>& ids) override;
    bool appendFollow(uint32_t userId);
    void removeFollow(uint32_t userId);
    bool isFollowing(uint32_t userId) const;
    std::vector<uint32_t> getFollowAndOfferIds() const;
    bool isFollowFull() const;
    using UserList = std::vector<std::shared_ptr<UserInfo>>;
    std::shared_ptr<UserList> buildFollowUserList(std::shared_ptr<UserList> list = {}) const;
    void requestOnlineStatus();
    void requestTableUserStatus();
    void onUserInfoCommand(const tov::Command& command);
    void markAllUsersOffline();
    void addSeenUserId(uint32_t userId);
    void collectWatchedUserIds(std::set<uint32_t>& ids) const;
    std::shared_ptr<void> requestIcons() override;
    bool hasPendingStatusQuery() const;

private:
    struct RequestFields {
        int32_t area = -1;
        std::string gameId;
        int32_t mode = -1;
        uint32_t creatorUserId = 0;
        std::string setId;
        std::string deskId;
    };
    struct BattleFields {
        int32_t area = -1;
        std::string gameKey;
        int32_t mode = -1;
        uint32_t creatorUserId = 0;
        std::string creatorName;
        std::string setId;
        std::string deskId;
    };

    void drainCommands(const std::shared_ptr<sight::Sight>& sight);
    // The own user's name reaches the greeting template on the frame thread.
    void applyPendingName();
    void updateReconnect();
    void resetReconnectCounters();
    // Asks the connector thread for one attempt (any thread); nothing when one is asked or running.
    void requestReconnect();
    // The close paths: no asked attempt runs any more, and a running one has ended when this returns
    // (the caller then holds the attempt lock it returns).
    [[nodiscard]] std::unique_lock<std::recursive_mutex> abandonReconnect();
    void stopConnector();
    // The connector's attempt, unless a close came after it was asked (generation).
    void runRequestedAttempt(uint64_t generation);
    std::uint64_t handledCommandConnection() const override;
    void onSeatPlayerCommand(const tov::Command& command);
    void onInvite(const tov::Command& command);
    void onMatch(const tov::Command& command);
    void onNotMatch(const tov::Command& command);
    void notifyInvite(const std::shared_ptr<InviteBattle>& record);
    void onOffer(const tov::Command& command);
    void onOffered(const tov::Command& command);
    void onGameTime(const tov::Command& command);
    void onFinishGame(const tov::Command& command);
    void onFinalPoint(const tov::Command& command);
    void onSeatOnline(const tov::Command& command, bool online);
    void onBattleStatusCommand(const tov::Command& command);
    std::shared_ptr<InviteBattle> makeInvite(
        const tov::Command& command, int32_t kind, uint32_t notice) const;
    void beginGameRequest();
    void sendGameRequest();
    void setCurrentArea(int32_t area);
    void storeAreaMode(int32_t area, int32_t mode);
    void updateHasOffer();
    bool hasPendingOffer(uint32_t userId) const;
    void sendUserInfoQuery(const std::set<uint32_t>& ids);
    void raiseSeenMarker(WebService::MarkerKind kind, int64_t value);
    void raiseServerMarker(WebService::MarkerKind kind, int64_t value);
    void markOptionDirty();
    framework::Option* option() const;
    void postToContext(std::shared_ptr<zek::event::Event> event);

    // The ranking store's way back: requests to the web service, events to the queue.
    class RankingOwner : public RankingStore::Owner {
    public:
        explicit RankingOwner(Client& client)
            : m_client(client)
        {
        }
        void requestRanking(int32_t area, int32_t type) override;
        void postEvent(std::shared_ptr<zek::event::Event> event) override
        {
            m_client.postEvent(std::move(event));
        }

    private:
        Client& m_client;
    };

    const std::string m_platform = "pc";
    VoiceTable m_voiceTable;
    VoiceData m_voiceData;
    VoicePath m_voiceFile;
    mutable std::mutex m_reconnectMutex; // guards the two counters below
    int32_t m_reconnectAttempts = 0;
    int64_t m_lastReconnectAttempt = kNoAttempt;
    // The connector thread and what it is asked; shared with the thread, which outlives a client
    // destroyed on it.
    struct Connector;
    static std::shared_ptr<Connector> makeConnector();
    std::shared_ptr<Connector> m_connector;
    std::recursive_mutex m_attemptMutex; // held for a whole attempt, and by the close paths
    SteadyClock m_steadyClock;
    mutable std::mutex m_sightMutex; // guards the current scene
    std::weak_ptr<sight::Sight> m_currentSight;
    std::atomic<uint32_t> m_currentSightKind { 0 };
    std::atomic<uint32_t> m_previousSightKind { 0 };
    int32_t m_currentArea = 0;
    std::map<int32_t, int32_t> m_areaModes;
    int32_t m_lastCommandNumber = 0;
    MessageQueue m_incoming;
    uint64_t m_handledConnection = 0; // frame thread: the connection of the command being handed on
    // Made before the web-service client, whose worker fills them.
    std::unique_ptr<IconStore> m_iconStore;
    RankingOwner m_rankingOwner { *this };
    std::unique_ptr<RankingStore> m_rankingStore;
    std::unique_ptr<WebService> m_web;
    std::unique_ptr<GuideManager> m_guideManager;
    std::unique_ptr<framework::Option> m_fallbackOption; // for a client without a context
    mutable std::recursive_mutex m_stateMutex; // guards the users, follows, offers, markers, queries
    std::shared_ptr<UserInfo> m_ownUser;
    std::optional<std::string> m_pendingName;
    std::map<uint32_t, std::shared_ptr<UserInfo>> m_users;
    std::vector<uint32_t> m_followIds;
    std::vector<std::shared_ptr<Offer>> m_pendingOffers;
    std::vector<std::shared_ptr<Offer>> m_acceptedOffers;
    std::array<int32_t, 2> m_offeredCounts {};
    int64_t m_gameStart = 0;
    int64_t m_gameEnd = 0;
    double m_ratingBeforeGame = 0.0;
    mutable std::mutex m_binaryServerMutex; // guards the pointer, not the store
    std::shared_ptr<server::BinaryServer> m_binaryServer;
    std::array<Marker, kMarkerCount> m_markers {};
    std::shared_ptr<Tournament> m_tournament;
    std::atomic<uint32_t> m_flags { 0 };
    // Invitations, matches and no-match notices: filled and taken on the frame thread (the named messages
    // and the scenes' dialogs), cleared by the session reset.
    InviteQueue m_inviteQueue;
    InviteQueue m_matchQueue;
    InviteQueue m_notMatchQueue;
    ReturnCallback m_returnCallback;
    std::shared_ptr<BattleRecord> m_pendingRecord;
    std::set<uint32_t> m_tableUserIds;
    std::set<uint32_t> m_pendingStatusQuery;
    RequestFields m_request;
    BattleFields m_battle;
};

} // namespace kren::client
