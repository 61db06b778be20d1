#pragma once

// What the web-service client asks of the game client that owns it. The game
// client implements it; tests give a fake.
//
// Threads: every operation may be called from the worker thread and from the
// update thread (the synchronous account requests).

#include "kren/client/records/UserInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zek::event {
class Event;
}
namespace kren::framework {
class Context;
class Option;
} // namespace kren::framework

namespace kren::client {

class IconStore;
class RankingStore;
class Tournament;

class RixOwner {
public:
    virtual ~RixOwner() = default;

    // Queues the event for the update thread.
    virtual void postEvent(std::shared_ptr<zek::event::Event> event) = 0;
    // The game context (its server time); empty once it is gone.
    virtual std::shared_ptr<framework::Context> getRixContext() = 0;
    // The settings store (account, security code, link flag).
    virtual framework::Option& getRixOption() = 0;
    // The record of the user map for the id, empty when there is none.
    virtual std::shared_ptr<UserInfo> findUserInfo(uint32_t playerId) = 0;
    // The content of the game server's public-key file, empty when missing.
    virtual std::string readServerPublicKey() = 0;
    // A web request found no server: drop the game-server connection and the
    // web-service client's queue (clearJobs).
    virtual void closeConnection() = 0;
    // The marker value of a kind (3: album): the date up to which the player
    // has seen its items.
    virtual int64_t getMarkerValue(int kind) const = 0;

    // --- the records the reply handlers fill (web worker)
    // Refreshes the record's status bits, posts its refresh event and inserts it into the user map when
    // the map has none for its id; true exactly when it inserted.
    virtual bool storeUserInfoEntry(std::shared_ptr<UserInfo> user, UserInfoAttr attributes) = 0;
    // The own user record, empty when none is held.
    virtual std::shared_ptr<UserInfo> getOwnUser() const = 0;
    // Replaces the follow list (in reply order).
    virtual void setFollowList(const std::vector<uint32_t>& ids) = 0;
    // Asks for the icons of the known users not fetched yet; the job's handle, empty when none.
    virtual std::shared_ptr<void> requestIcons() = 0;
    virtual IconStore& getIconStore() = 0;
    virtual RankingStore& getRankingStore() = 0;
    // Both values of a marker kind: the marker and the newest item's date.
    virtual void setMarkerRecord(int kind, int64_t marker, int64_t last) = 0;
    virtual std::pair<int64_t, int64_t> getMarkerRecord(int kind) const = 0;
    virtual std::shared_ptr<Tournament> getTournament() const = 0;
    virtual void setTournament(std::shared_ptr<Tournament> tournament) = 0;
};

} // namespace kren::client
