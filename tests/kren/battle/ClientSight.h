#pragma once

// A battle sight over the real client, as the client's current scene: the game state is the
// client's, the seats are the client's players, and no server line is handled by the sight
// itself. The table tests and the battle benchmark derive theirs, each with its own effects.

#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/Player.h"
#include "kren/client/session/Client.h"
#include "tov/Command.h"

#include <memory>
#include <utility>

namespace krentest {

class ClientSight : public kren::battle::BattleSight {
public:
    ClientSight(std::weak_ptr<kren::framework::Context> context, std::shared_ptr<kren::client::Client> client)
        : BattleSight(std::move(context))
        , client(std::move(client))
    {
    }
    bool onServerMessage(const tov::Command&) override { return true; }
    std::int32_t areaIndex() const override { return 0; }
    std::int32_t localSeat() const override { return client->ownSeat(); }
    std::shared_ptr<tov::mj::Game> getGame() const override { return client; }
    std::shared_ptr<kren::battle::Player> getPlayer(std::int32_t seat) const override
    {
        return std::dynamic_pointer_cast<kren::battle::Player>(client->getPlayerBySeat(seat));
    }
    std::shared_ptr<kren::battle::BattleScene> getBattleScene() const override { return scene; }

    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<kren::battle::BattleScene> scene;
};

} // namespace krentest
