#pragma once
// The game scene's hooks that the central client calls: the current scene is registered with the
// client, receives each queued game-server command and hears about connection drops, renewed sessions,
// invitations and the battle set-up. Only these hooks live here; the scene framework (UI manager,
// windows, dialogs, timers) derives from this class.
//
// Threads: every hook runs on the frame thread, except `onConnectionLost` and `onReconnected`, which the
// client calls on the game-server socket thread; an override hands their work to the frame thread (the
// context's update-task queue) instead of touching scene objects there.

#include "engine/sight/Sight.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tov {
class Command;
}
namespace tov::mj {
class Player;
}
namespace kren::client {
struct InviteBattle;
}
namespace kren::framework {
class Context;
}

namespace kren::sight {

class Sight : public zek::sight::Sight {
public:
    explicit Sight(std::weak_ptr<framework::Context> context = {})
        : m_context(std::move(context))
    {
    }
    // The scene's context; empty once it is gone.
    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }

    // The scene's 32-bit kind (battle 1049029527, home 1441314784, title 908416692, logo 1085284643).
    virtual uint32_t getKind() const = 0;
    // One queued game-server command; false when the command replaced the scene (a "battle" message),
    // which stops the hand-over for this frame.
    virtual bool onServerMessage(const tov::Command& command) = 0;
    // A game request failed or was refused.
    virtual void cancelMatchRequest() { }
    // A newer invitation or notice of the same user arrived.
    virtual void closeInviteDialogForEvent(const std::shared_ptr<client::InviteBattle>& /*invite*/) { }
    virtual void showNextInvite() { }
    // The client installed a table's rules from a "battle" message.
    virtual void onBattleSetUp() { }
    // Socket thread.
    virtual void onConnectionLost() { }
    // Socket thread: the session is back after a drop; `reconnectGame` when a game is being restored.
    virtual void onReconnected(bool /*reconnectGame*/) { }

private:
    std::weak_ptr<framework::Context> m_context;
};

// What the client hands to the battle scene besides the scene hooks.
class BattleHooks {
public:
    virtual ~BattleHooks() = default;
    virtual void addPlayer(const std::shared_ptr<tov::mj::Player>& player) = 0;
    virtual void onBattleStatus(bool abortAllowed) = 0;
    virtual void onGameEnd(const std::vector<std::shared_ptr<tov::mj::Player>>& standings) = 0;
};

} // namespace kren::sight
