#pragma once

// What the web-service client asks of the game client that owns it. The game
// client implements it; tests give a fake.
//
// Threads: every operation may be called from the worker thread and from the
// update thread (the synchronous account requests).

#include <cstdint>
#include <memory>
#include <string>

namespace zek::event {
class Event;
}
namespace kren::framework {
class Context;
class Option;
} // namespace kren::framework

namespace kren::client {

class UserInfo;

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
};

} // namespace kren::client
