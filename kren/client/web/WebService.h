#pragma once
// What the central client asks of its web-service client: the session it holds (player id, the game
// server's public key, achievements), its busy state and the requests the client queues for it. The
// client talks to the web service only through this interface, so tests give it a recording fake;
// `NullWebService` has no session and queues nothing.
//
// Threads: called on the frame thread, except `playerId`, `gameServerKey` and `clearJobs`, which the
// connection code may also call on the web worker (a maintenance reply closes the connection).

#include "kren/client/session/LoginParam.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kren::render {
class Image;
}

namespace kren::client {

class AchievementStore;
class PlayerLevelMaster;

class WebService {
public:
    // Kinds of the markers the player has seen.
    enum MarkerKind : int {
        note = 0,
        priorNote = 1,
        info = 2,
        album = 3,
        shop = 4,
        option = 5,
        achievement = 6
    };

    virtual ~WebService() = default;

    // --- session
    virtual uint32_t playerId() const = 0;
    // PEM text; empty when none is held.
    virtual std::string gameServerKey() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isAchieved(int32_t achievementId) const = 0;
    // The player levels the web service sent; null when this service holds none.
    virtual const PlayerLevelMaster* playerLevelMaster() const { return nullptr; }
    // The achievement master and own records; null when this service holds none.
    virtual AchievementStore* achievementStore() const { return nullptr; }
    // Whole seconds since the session was last reset.
    virtual int64_t secondsSinceReset() const { return 0; }
    // Whether the web service has answered since the last reset.
    virtual bool hasReplySinceReset() const { return false; }
    // A user-information load was asked for and has not been answered yet.
    virtual bool isLoadingUserInfo() const { return false; }
    // Whole seconds since the last user-information reply; very large before any.
    virtual int64_t secondsSinceUserInfo() const { return std::numeric_limits<int64_t>::max(); }
    // The server time in seconds of the last reply that carried one; 0 before any.
    virtual int64_t serverTime() const { return 0; }
    // The event area of the last user-information reply: its area (-1 for none), whether it is open now
    // and its comment.
    struct EventArea {
        int32_t area = -1;
        bool open = false;
        std::string comment;
    };
    virtual EventArea eventArea() const { return {}; }
    virtual std::set<uint32_t> albumUserIds() const = 0;
    // The own profile picture held by the session; empty when none.
    virtual std::shared_ptr<render::Image> profileImage() const = 0;
    virtual void setBaseUrl(const std::string& address) = 0;
    // Forgets the session without a logout request.
    virtual void clearSession() = 0;
    // The same; unless `keep`, a held session is ended with a logout request.
    virtual void reset(bool keep) = 0;
    virtual void stop() = 0;
    virtual void clearJobs() = 0;

    // --- requests, each answered later by an event
    virtual void login(const LoginParam& param) = 0;
    virtual void updatePurchaseUserId(const LoginParam& param) = 0;
    // Synchronous: the account's migration code and its expiry; empty and 0 on failure.
    virtual std::pair<std::string, int64_t> getMigrationCode(
        uint32_t accessId, const std::string& securityCode)
        = 0;
    // Synchronous: stores the account the code names.
    virtual bool useMigrationCode(const std::string& code) = 0;
    virtual void requestWebImage(const std::string& key, const std::string& address) = 0;
    // Once per id while one is pending.
    virtual void getUserInfo(uint32_t userId) = 0;
    virtual void getProfileImage(uint32_t userId) = 0;
    virtual void appendFollow(uint32_t userId) = 0;
    virtual void removeFollow(uint32_t userId) = 0;
    // A handle of the queued job.
    virtual std::shared_ptr<void> getIcon(const std::vector<std::string>& keys) = 0;
    virtual void setMarker(MarkerKind kind, int64_t value) = 0;

    // --- requests whose answers go to the records and events only (a service without them sends nothing)
    // `caller` 1 from the title screen's login chain, else 0.
    virtual void loadUserInfo(uint8_t /*caller*/) { }
    virtual void loadAchievement() { }
    virtual void loadPlayerLevelMasters() { }
    virtual void getAchievement(uint32_t /*userId*/) { }
    virtual void getRanking(uint32_t /*area*/, uint32_t /*type*/) { }
    virtual void getFollow() { }
    virtual void getNote() { }
    virtual void getPriorNote() { }
    virtual void getAlbum() { }
    virtual void requestAlbumImage(uint32_t /*userId*/, int32_t /*rarity*/, bool /*thumbnail*/) { }
    virtual void getShopList() { }
    // Empty texts are not sent.
    virtual void editUserInfo(const std::string& /*name*/, const std::string& /*comment*/) { }
    virtual void setProfileImage(const std::vector<uint8_t>& /*image*/) { }
    // Drops the held profile picture, then asks for the reset.
    virtual void clearProfileImage() { }
    virtual void linkVoskId(const LoginParam& /*param*/) { }
    // The handle of the queued job, empty when nothing was queued.
    virtual std::shared_ptr<void> orderShopItem(int32_t /*skuId*/) { return {}; }
    virtual std::shared_ptr<void> purchaseShopItem(int32_t /*skuId*/, int32_t /*check*/) { return {}; }
    virtual std::shared_ptr<void> checkShopOrder(const std::string& /*paymentId*/) { return {}; }
};

class NullWebService : public WebService {
public:
    uint32_t playerId() const override { return 0; }
    std::string gameServerKey() const override { return {}; }
    bool isBusy() const override { return false; }
    bool isAchieved(int32_t) const override { return false; }
    std::set<uint32_t> albumUserIds() const override { return {}; }
    std::shared_ptr<render::Image> profileImage() const override { return {}; }
    void setBaseUrl(const std::string&) override { }
    void clearSession() override { }
    void reset(bool) override { }
    void stop() override { }
    void clearJobs() override { }
    void login(const LoginParam&) override { }
    void updatePurchaseUserId(const LoginParam&) override { }
    std::pair<std::string, int64_t> getMigrationCode(uint32_t, const std::string&) override
    {
        return { {}, 0 };
    }
    bool useMigrationCode(const std::string&) override { return false; }
    void requestWebImage(const std::string&, const std::string&) override { }
    void getUserInfo(uint32_t) override { }
    void getProfileImage(uint32_t) override { }
    void appendFollow(uint32_t) override { }
    void removeFollow(uint32_t) override { }
    std::shared_ptr<void> getIcon(const std::vector<std::string>&) override { return {}; }
    void setMarker(MarkerKind, int64_t) override { }
};

} // namespace kren::client
