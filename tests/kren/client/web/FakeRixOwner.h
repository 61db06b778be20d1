/*
 * Stands in for the game client behind a RixClient, so that a test can supply its data and see
 * what it hands back. The web-service client calls the overrides, which read and fill plain public
 * fields, nearly all under one mutex; the test then looks at those fields or asks for events by
 * type. Assigning `client` after construction links the fake back to the web-service client, which
 * clearing its queue and recognising the own player both depend on. The free functions at the end
 * give a client and its peer matching session-key constants.
 */
#pragma once
// The game client's part for the web-service client in tests: a real game context over settings in
// memory, the events it is given kept in order, a key file text the test sets, and the connection
// closes counted (each one empties the web-service client's queue, as the game client's does). The
// records the replies fill are a plain user map, a follow list, markers and a tournament, with a real
// icon store and ranking store.

#include "../../support/TestContext.h"
#include "WaitFor.h"
#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/event/ErrorEvent.h"
#include "kren/framework/Option.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krentest {

class FakeRixOwner : public kren::client::RixOwner, public kren::client::RankingStore::Owner {
public:
    // Both stores call back into this object, and the callbacks shown here lock `mutex`, which is
    // not recursive. Code that holds the lock must therefore not enter a store in a way that
    // reaches them. The second icon callback only notes the id; it delivers no icon.
    FakeRixOwner()
        : context(makeContext())
        , icons([this](uint32_t id) { return findUserInfo(id); },
              [this](uint32_t id) {
                  std::lock_guard lock(mutex);
                  fetched.push_back(id);
              })
        , rankings(*this)
    {
    }

    void postEvent(std::shared_ptr<zek::event::Event> event) override
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    std::shared_ptr<kren::framework::Context> getRixContext() override { return context; }
    kren::framework::Option& getRixOption() override { return context->getOption(); }
    std::shared_ptr<kren::client::UserInfo> findUserInfo(uint32_t playerId) override
    {
        std::lock_guard lock(mutex);
        const auto found = users.find(playerId);
        return found == users.end() ? nullptr : found->second;
    }
    std::string readServerPublicKey() override
    {
        std::lock_guard lock(mutex);
        return keyFile;
    }
    // While `client` is null a close is only counted. The mutex is not held around clearJobs, so a
    // call from there back into this owner cannot deadlock on it.
    void closeConnection() override
    {
        ++closes;
        if (client != nullptr)
            client->clearJobs();
    }

    int64_t getMarkerValue(int kind) const override
    {
        std::lock_guard lock(mutex);
        const auto found = markers.find(kind);
        return found == markers.end() ? 0 : found->second;
    }

    // The first record for a pid stays in `users` and gives true; a later one gives false and does
    // not replace it. Storing pid 5 twice leaves one entry in `users` but two in `stored`, and if
    // 5 is the own player, `own` points to the second record.
    bool storeUserInfoEntry(
        std::shared_ptr<kren::client::UserInfo> user, kren::client::UserInfoAttr attributes) override
    {
        // The zero check keeps a record without a pid from matching a client whose player id is
        // still 0.
        const bool self = client != nullptr && user->pid != 0 && user->pid == client->getPlayerId();
        user->setStatus(kren::client::UserInfo::kSelf, self);
        std::lock_guard lock(mutex);
        stored.emplace_back(user->pid, attributes);
        if (self)
            own = user;
        return users.emplace(user->pid, user).second;
    }
    std::shared_ptr<kren::client::UserInfo> getOwnUser() const override
    {
        std::lock_guard lock(mutex);
        return own;
    }
    // The new list replaces the old one whole. The counter lets a test tell a repeated or empty
    // list from no call at all.
    void setFollowList(const std::vector<uint32_t>& ids) override
    {
        std::lock_guard lock(mutex);
        follows = ids;
        ++followLists;
    }
    std::shared_ptr<void> requestIcons() override
    {
        ++iconRequests;
        return {};
    }
    kren::client::IconStore& getIconStore() override { return icons; }
    kren::client::RankingStore& getRankingStore() override { return rankings; }
    void setMarkerRecord(int kind, int64_t marker, int64_t last) override
    {
        std::lock_guard lock(mutex);
        markers[kind] = marker;
        lasts[kind] = last;
    }
    // The two halves are looked up separately, so a test that fills only `markers[2]` with 50
    // reads back { 50, 0 }.
    std::pair<int64_t, int64_t> getMarkerRecord(int kind) const override
    {
        std::lock_guard lock(mutex);
        const auto marker = markers.find(kind);
        const auto last = lasts.find(kind);
        return { marker == markers.end() ? 0 : marker->second, last == lasts.end() ? 0 : last->second };
    }
    std::shared_ptr<kren::client::Tournament> getTournament() const override
    {
        std::lock_guard lock(mutex);
        return tournament;
    }
    void setTournament(std::shared_ptr<kren::client::Tournament> held) override
    {
        std::lock_guard lock(mutex);
        tournament = std::move(held);
        ++tournamentsSet;
    }
    // As the ranking store's owner.
    void requestRanking(int32_t area, int32_t type) override
    {
        std::lock_guard lock(mutex);
        rankingRequests.emplace_back(area, type);
    }
    std::shared_ptr<kren::client::UserInfo> user(uint32_t id) { return findUserInfo(id); }

    // Matches by dynamic cast, so events of a class derived from T are included, in order of
    // arrival. The result shares ownership and stays valid after clearEvents.
    template<typename T> std::vector<std::shared_ptr<T>> all() const
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<T>> found;
        for (const auto& event : events) {
            if (auto typed = std::dynamic_pointer_cast<T>(event))
                found.push_back(std::move(typed));
        }
        return found;
    }
    template<typename T> size_t count() const { return all<T>().size(); }
    size_t eventCount() const
    {
        std::lock_guard lock(mutex);
        return events.size();
    }
    // Waits until `n` events of the type have arrived.
    template<typename T> bool waitForCount(size_t n) const
    {
        // Every check locks `mutex` again through count, so the caller must not hold it. Events
        // from before the call count too; use clearEvents first to wait for new ones only.
        return qvtest::waitFor([&] { return count<T>() >= n; }, std::chrono::seconds(20));
    }
    // Drops the events alone: the counters and the other recorded lists keep their contents.
    void clearEvents()
    {
        std::lock_guard lock(mutex);
        events.clear();
    }

    std::shared_ptr<TestContext> context;
    // Not owned. It stays null until a test sets it, and must not be left pointing at a destroyed
    // client while calls can still arrive.
    kren::client::RixClient* client = nullptr;
    std::atomic<int> closes { 0 };
    std::string keyFile = "game server key";
    std::map<uint32_t, std::shared_ptr<kren::client::UserInfo>> users;
    std::map<int, int64_t> markers;
    std::map<int, int64_t> lasts;
    // Guards the containers and shared pointers below and above, apart from `context`. A test that
    // touches them directly while another thread may call in has to lock it itself.
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<zek::event::Event>> events;
    std::shared_ptr<kren::client::UserInfo> own;
    std::vector<std::pair<uint32_t, kren::client::UserInfoAttr>> stored;
    std::vector<uint32_t> follows;
    int followLists = 0;
    std::atomic<int> iconRequests { 0 };
    std::vector<uint32_t> fetched;
    std::shared_ptr<kren::client::Tournament> tournament;
    int tournamentsSet = 0;
    std::vector<std::pair<int32_t, int32_t>> rankingRequests;
    // The stores are declared last so that the mutex and maps their callbacks use are built before
    // them and destroyed after them.
    kren::client::IconStore icons;
    kren::client::RankingStore rankings;
};

// Settings of a web-service client for the peer: its authority, a short retry window, and the
// session-key constants in the peer's "DIVISOR:MASK" form.
inline kren::client::RixSettings testSettings(const std::string& caFile, std::chrono::milliseconds retry)
{
    kren::client::RixSettings settings = kren::client::RixSettings::defaults();
    settings.curl.caFile = caFile;
    settings.curl.retryWindow = retry;
    // Shorter than the 20 seconds of waitForCount, so one stalled transfer can end before such a
    // wait gives up.
    settings.curl.transferTimeout = std::chrono::seconds(10);
    return settings;
}

// Built from the defaults, which testSettings leaves unchanged for these two values, so both sides
// derive the same keys. A divisor of 1000 and a mask of 0 would give "1000:0".
inline std::string sessionArgument()
{
    const auto& settings = kren::client::RixSettings::defaults();
    return std::to_string(settings.sessionDivisor) + ":" + std::to_string(settings.sessionMask);
}

} // namespace krentest
