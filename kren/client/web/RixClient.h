#pragma once

// The game's client of the web API. It holds the web session (player id,
// session token, request sequence number), runs every web request on a
// worker thread of its own and hands the results to the game as events
// through its owner (the game client, which owns exactly one).
//
// Work reaches the worker as jobs in a locked queue, oldest first; after each
// job the worker posts an EndRixJobEvent. Every request is one HTTPS POST of
// {"body": ..., "header": ...}: the account requests carry the header "no",
// "platform" and "req" and are signed with the application key; the API
// requests carry "method", "no", "playerid", "req" and "token" and are signed
// with a session key derived from the session. Each accepted reply (status 0)
// tells the number of the next request. A failed request posts exactly one
// ErrorEvent; a transport failure also makes the owner close the game-server
// connection. A reply of an API method is handed to the handler that the
// reply table (RixDispatch.cpp) names for the request's method.
//
// Threads: the worker runs the jobs; any thread queues work and asks the
// queries; the update thread runs the two synchronous account requests
// (getMigrationCode, useMigrationCode). The session fields are guarded by one
// mutex, and requests are sent one at a time (the sequence number of a
// request and of its session key is the one its reply answers). Stopping ends
// every request made before it at once (a transfer in flight too, without
// waiting for the server) and cuts the pauses between retries short; the
// logout it sends gets a short transfer time-out of its own. A request ended
// that way posts its no-connection error but does not close the game-server
// connection: the stop is no network failure.

#include "kren/client/records/UserInfo.h"
#include "kren/client/session/LoginParam.h"
#include "kren/client/web/RixJob.h"
#include "kren/client/web/RixSettings.h"
#include "kren/framework/LockedQueue.h"
#include "tov/thread/Thread.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zek::event {
class Event;
}
namespace kren::framework {
class Context;
}
namespace kren::render {
class Image;
}
namespace kren::server {
class Curl;
class ErrorInfo;
} // namespace kren::server

namespace kren::client {

class AchievementStore;
class AlbumCache;
class AlbumImage;
class Note;
class PlayerLevelMaster;
class RixOwner;
class UserInfo;

class RixClient : public tov::thread::Thread {
public:
    using Request = std::shared_ptr<server::Curl>;
    using TimePoint = std::chrono::steady_clock::time_point;

    // The area notice of the loadUserInfo reply.
    struct AreaNotice {
        int32_t area = 0;
        bool open = false;
        std::string comment;
    };

    class CurlJob;
    class LoginJob;
    class LoadUserInfoJob;
    class WebImageJob;
    class AlbumImageJob;

    // Builds the session, makes the process-wide libcurl share and starts the
    // worker. `owner` outlives this object.
    explicit RixClient(RixOwner& owner, RixSettings settings = RixSettings::defaults());
    // Stops the worker (without a logout) and frees the share.
    ~RixClient() override;

    // Logs a logged-in player out (one logout request), waits 200 ms, then
    // stops the worker, which first runs what is queued (the logout); from
    // the start of the stop, the pauses between retries are cut short.
    void stop();

    // --- queueing (any thread)
    void pushJob(std::shared_ptr<RixJob> job);
    std::shared_ptr<RixJob> queueCurlJob(Request request);
    void queueLoginJob(const LoginParam& param);
    void queueWebImageJob(const std::string& key, const std::string& address);
    void queueAlbumImageJob(std::shared_ptr<AlbumImage> image);
    void clearJobs();

    // --- API methods (RixMethods.cpp): each builds its request and queues it; any thread. A job queued
    // while no session exists is dropped unsent. The ones that hand back the job let the caller match
    // its EndRixJobEvent.
    void appendFollow(uint32_t playerId);
    void removeFollow(uint32_t playerId);
    std::shared_ptr<RixJob> checkShopOrder(const std::string& paymentId);
    // Sends the texts that are not empty and writes them into the own record at once.
    void editUserInfo(const std::string& name, const std::string& comment);
    void getAchievement(uint32_t playerId);
    void getAlbum();
    void getFollow();
    void getNote();
    void getPriorNote();
    void requestProfileImage(uint32_t playerId);
    void getRanking(uint32_t area, uint32_t type);
    void getShopList();
    std::shared_ptr<RixJob> getIcon(const std::vector<std::string>& keys);
    // At most one request per id in flight: a repeat before its reply (or the session clearing) sends
    // nothing.
    void getUserInfo(uint32_t playerId);
    bool isUserInfoPending(uint32_t playerId) const;
    void linkVoskid(const LoginParam& param);
    // Answered at once (its load event, nothing sent) while the master is loaded.
    void loadAchievement();
    void loadPlayerLevelMasters();
    // `caller` 1 from the title screen's login chain, 0 from everyone else; the first load after a
    // session clearing also fetches the own profile picture when none is held.
    void loadUserInfo(uint8_t caller);
    std::shared_ptr<RixJob> orderShopItem(int32_t skuId);
    std::shared_ptr<RixJob> purchaseHCShop(int32_t skuId, int32_t check);
    void setNoteMarker(int64_t marker);
    void setPriorNoteMarker(int64_t marker);
    void setInfoMarker(int64_t marker);
    void setAlbumMarker(int64_t marker);
    void setShopMarker(int64_t marker);
    void setAchievementMarker(int64_t marker);
    void setProfileImage(const std::vector<uint8_t>& bytes);
    // Drops the held picture at once, then asks the web service to reset it.
    void clearProfileImage();

    // --- session
    // Session clearing; then a held player id is dropped at once (forget) or
    // by the reply of a queued logout request.
    void reset(bool forget);
    // Session clearing only: the player id and the token stay.
    void clearSession();

    // --- queries (any thread)
    bool isLoggedIn() const;
    bool isBusy() const;
    size_t queuedJobCount() const { return m_jobs.size(); }
    bool isLoadingUserInfo() const;
    // Whole seconds since the last reset (or since the client was made).
    int64_t secondsSinceReset() const;
    // Whether the web service has answered a request since the last reset.
    bool hasReplySinceReset() const;
    // The server time in seconds of the last reply that carried one; 0 before any.
    int64_t getServerTime() const;
    int64_t secondsSinceUserInfo() const;
    uint32_t getPlayerId() const;
    std::string getToken() const;
    int32_t getSequenceNumber() const;
    std::string getServerPublicKey() const;
    AreaNotice getAreaNotice() const;
    void setAreaNotice(AreaNotice notice);
    std::shared_ptr<render::Image> getProfileImage() const;
    std::string getBaseAddress() const;
    void setBaseAddress(const std::string& address);
    const RixSettings& settings() const { return m_settings; }
    // The header "platform" (the game-server login sends it too).
    const std::string& getPlatform() const { return m_settings.platform; }
    std::shared_ptr<framework::Context> getContext() const;
    RixOwner& owner() const { return m_owner; }
    // The game client's record for the id, or a new record for it that is
    // not inserted anywhere (the reply handlers insert it).
    std::shared_ptr<UserInfo> findOrMakeUserInfo(uint32_t playerId) const;
    // The album cache (worker thread) and the players its invalidations
    // named since the last session clearing (any thread).
    AlbumCache& getAlbumCache() { return *m_albumCache; }
    std::set<uint32_t> getAlbumUsers() const;

    // --- requests (used by the jobs and the API calls)
    // A request for `address` with the account header {"no", "platform"}.
    Request makeRequest(const std::string& address);
    // A request for `address` with the API header {"method", "playerid", "token"}.
    Request buildRequest(const std::string& address, std::string_view method);
    // Numbers, signs with `key`, posts and reads the request; a failure posts
    // one ErrorEvent and answers false.
    bool send(server::Curl& request, const std::string& key);
    // send with the session key.
    bool sendWithSessionKey(server::Curl& request);
    // sendWithSessionKey, then the reply handler of the request's method.
    // False when the request failed or its reply did not read.
    bool sendAndDispatch(server::Curl& request);
    // The session key for a player id, token and sequence number.
    std::string sessionKey(uint32_t playerId, const std::string& token, int32_t sequence) const;

    // --- account endpoints
    // The login sequence (worker thread, inside a LoginJob).
    bool login(LoginParam& param);
    // Synchronous: the migration code of the account and its expiry; empty
    // and 0 on failure.
    std::pair<std::string, int64_t> getMigrationCode(uint32_t accessId, const std::string& securityCode);
    // Synchronous: stores the account the code names.
    bool useMigrationCode(const std::string& code);
    // Queues the purchase identity request; the parameters wait for its reply.
    void updatePurchaseUserId(const LoginParam& param);

    // A reply handler of the reply table: reads the reply of `request`.
    // A handler that throws made the reply unreadable.
    using ReplyHandler = void (*)(RixClient& client, server::Curl& request);
    // The handler for a method; null when the method's reply needs none.
    static ReplyHandler findReplyHandler(std::string_view method);

    // Reply handlers of the envelope and the account endpoints.
    void onLogout();
    void onPurchaseUpdated();
    void onVoskIdLinked();

    // Album and profile pictures (RixAlbum.cpp).
    // Sent at once on the calling thread (the worker): the picture's bytes,
    // empty when the request failed or the reply holds no picture; the
    // reply's hash goes into the record.
    std::vector<uint8_t> getAlbumImage(AlbumImage& image);
    void onGetAlbum(server::Curl& request);
    void onGetAlbumImage();
    Request getProfileImageRequest(uint32_t playerId);
    void onGetProfileImage(server::Curl& request);
    // `object` may hold "image", a base64 picture.
    void applyProfileImage(uint32_t playerId, const nlohmann::json& object);

    // User, follow, ranking, icon and note replies (RixUser.cpp, RixFollow.cpp, RixIcon.cpp, RixNote.cpp).
    // Each reads its whole reply before it changes a record or posts an event, so a malformed reply (it
    // throws) leaves the records as they were.
    std::shared_ptr<UserInfo> readUserInfo(const nlohmann::json& object, const UserInfoAttr& attributes);
    void onGetUserInfo(server::Curl& request);
    void onLoadUserInfo(server::Curl& request, bool firstLoad, uint8_t caller);
    void onGetFollow(server::Curl& request);
    void onGetRanking(server::Curl& request);
    void onGetIcon(server::Curl& request);
    static std::shared_ptr<Note> makeNote(const nlohmann::json& object, int64_t reference);
    void onGetNote(server::Curl& request);
    void onGetPriorNote(server::Curl& request);
    // Achievement, player-level, shop and payment replies (RixAchievement.cpp, RixPlayerLevel.cpp,
    // RixShop.cpp).
    void onLoadAchievement(server::Curl& request);
    void onGetAchievement(server::Curl& request);
    void onLoadPlayerLevelMasters(server::Curl& request);
    // `items`: the "items" list of the reply body.
    void onGetShopList(const nlohmann::json& items);
    void onOrderShopItem(server::Curl& request);
    void onPurchaseHCShop(server::Curl& request);
    AchievementStore& getAchievementStore() { return *m_achievementStore; }
    PlayerLevelMaster& getPlayerLevelMaster() { return *m_playerLevelMaster; }

    void postEvent(std::shared_ptr<zek::event::Event> event);

protected:
    void run() override;

private:
    struct Session {
        uint32_t playerId = 0;
        std::string token;
        int32_t sequence = 0;
        std::string serverPublicKey;
        AreaNotice areaNotice;
        std::shared_ptr<render::Image> profileImage;
        TimePoint userInfoRequested {};
        TimePoint userInfoAnswered {};
        TimePoint resetAt = std::chrono::steady_clock::now();
        std::optional<TimePoint> lastReplyAt; // none until the web service answers after the reset
        int64_t serverTime = 0; // seconds, from the last reply that carried a time
        std::set<uint32_t> pendingUserIds;
        std::optional<LoginParam> pendingPurchase;
        uint32_t flags = 0; // bit 0: user information requested since the last reset
    };

    // The common core of send: `makeKey` gives the signing key for the
    // sequence number the request goes out with.
    template<typename MakeKey> bool sendSigned(server::Curl& request, MakeKey&& makeKey);
    void postError(const server::ErrorInfo& error);
    void postUnreadable();
    void clearSessionLocked(Session& session);
    void queueApi(std::string_view method, nlohmann::json body);
    std::shared_ptr<RixJob> queueApiJob(std::string_view method, nlohmann::json body);
    void onNotes(server::Curl& request, int markerKind, int32_t eventKind);
    // The pause between retries: false once the client is closing.
    bool retryPause(std::chrono::milliseconds delay);
    void beginClosing();
    bool isClosing();
    // Ends every request made so far, in flight or not yet sent.
    void abortTransfers();

    RixOwner& m_owner;
    const RixSettings m_settings;
    mutable std::mutex m_sessionMutex; // guards m_session and m_baseAddress
    Session m_session;
    std::string m_baseAddress;
    std::mutex m_sendMutex; // one request at a time
    framework::LockedQueue<std::shared_ptr<RixJob>> m_jobs; // queued from any thread, run by the worker
    std::atomic<int32_t> m_busy { 0 };
    const std::unique_ptr<AlbumCache> m_albumCache;
    const std::unique_ptr<AchievementStore> m_achievementStore;
    const std::unique_ptr<PlayerLevelMaster> m_playerLevelMaster;

    std::mutex m_closingMutex;
    std::condition_variable m_closingChanged;
    bool m_closing = false; // under m_closingMutex

    // A request is wanted while the generation it was made in is current.
    std::atomic<uint64_t> m_transferGeneration { 0 };
    std::mutex m_inFlightMutex;
    std::vector<server::Curl*> m_inFlight; // requests being posted, under m_inFlightMutex
};

// A shared API job: the request is sent with the session key and dispatched;
// dropped unsent while there is no session.
class RixClient::CurlJob : public RixJob {
public:
    explicit CurlJob(Request request)
        : request(std::move(request))
    {
    }
    bool run(RixClient& client) override;
    const Request request;
};

// The own user's information; on a first load also the own profile picture when none is held.
class RixClient::LoadUserInfoJob : public RixJob {
public:
    LoadUserInfoJob(uint8_t caller, Request request, bool firstLoad)
        : caller(caller)
        , request(std::move(request))
        , firstLoad(firstLoad)
    {
    }
    bool run(RixClient& client) override;
    const uint8_t caller;
    const Request request;
    const bool firstLoad;
};

class RixClient::LoginJob : public RixJob {
public:
    explicit LoginJob(LoginParam param)
        : param(std::move(param))
    {
    }
    bool run(RixClient& client) override;
    LoginParam param;
};

// A picture download; no web API request, not counted as busy.
class RixClient::WebImageJob : public RixJob {
public:
    WebImageJob(std::string key, std::string address)
        : key(std::move(key))
        , address(std::move(address))
    {
    }
    bool run(RixClient& client) override;
    const std::string key;
    const std::string address;
};

// An album picture: from the album cache, else fetched and stored there;
// then the album image event (kind 9 for a thumbnail, else 8).
class RixClient::AlbumImageJob : public RixJob {
public:
    explicit AlbumImageJob(std::shared_ptr<AlbumImage> image)
        : image(std::move(image))
    {
    }
    bool run(RixClient& client) override;
    const std::shared_ptr<AlbumImage> image;
};

} // namespace kren::client
