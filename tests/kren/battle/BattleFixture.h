#pragma once
// A battle scene for the table tests: a game of chosen tiles and seats, a local seat, seat players,
// the 3D scene with its table built, the replay switch and the effects played.

#include "../support/TestContext.h"

#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/Player.h"
#include "kren/framework/Option.h"
#include "tov/mj/Config.h"
#include "tov/mj/Game.h"
#include "tov/mj/Tile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace krentest {

class FakeBattleSight : public kren::battle::BattleSight {
public:
    // Starts with no battle flags, so the scores follow the points at once.
    template<typename... Arguments>
    explicit FakeBattleSight(Arguments&&... arguments)
        : BattleSight(std::forward<Arguments>(arguments)...)
    {
        clearBattleFlag(betweenHandsFlag);
    }

    bool onServerMessage(const tov::Command&) override { return true; }
    std::int32_t areaIndex() const override { return area; }
    std::int32_t localSeat() const override { return local; }
    std::shared_ptr<tov::mj::Game> getGame() const override { return game; }
    std::shared_ptr<kren::battle::Player> getPlayer(std::int32_t seat) const override
    {
        const auto found = players.find(seat);
        return found != players.end() ? found->second : nullptr;
    }
    std::shared_ptr<kren::battle::BattleScene> getBattleScene() const override { return scene; }
    bool isReplaying() const override { return replaying; }
    void playEffect(std::uint32_t id, float volume) override { effects.push_back({ id, volume }); }

    struct Effect {
        std::uint32_t id;
        float volume;
    };
    std::int32_t area = 0;
    std::int32_t local = 0;
    std::shared_ptr<tov::mj::Game> game = std::make_shared<tov::mj::Game>();
    std::map<std::int32_t, std::shared_ptr<kren::battle::Player>> players;
    std::shared_ptr<kren::battle::BattleScene> scene;
    bool replaying = false;
    std::vector<Effect> effects;
};

struct BattleTable {
    explicit BattleTable(std::int32_t layout = 0, std::int32_t seats = 4, std::int32_t local = 0)
    {
        context->getOption().battleLayout = layout;
        sight->local = local;
        auto rules = std::make_shared<tov::mj::Config>();
        rules->players = seats;
        if (seats == 3) {
            // The three-seat set: no 2m to 8m, 108 tiles.
            for (int number = 2; number <= 8; ++number) {
                rules->setTileCount(tov::mj::getTile(0, number, false), 0);
            }
        }
        sight->game->setRules(rules);
        for (std::int32_t seat = 0; seat < seats; ++seat) {
            sight->players[seat] = std::make_shared<kren::battle::Player>(sight, seat);
        }
        sight->scene = std::make_shared<kren::battle::BattleScene>(sight);
        sight->scene->buildTable();
    }

    std::shared_ptr<TestContext> context = makeContext();
    std::shared_ptr<FakeBattleSight> sight = std::make_shared<FakeBattleSight>(context);
};

} // namespace krentest
