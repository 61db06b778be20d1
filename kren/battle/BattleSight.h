#pragma once
// What the table's 3D parts need of the battle scene (the sight that owns them): its area, the
// local seat, the mirrored game, the seat players, the 3D scene, whether the command in hand is
// being replayed after a reconnection, and its sound effects. The battle sight implements it.
//
// Frame thread, like the scene.

#include "kren/sight/Sight.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tov {
class Bignum;
}
namespace tov::mj {
class Game;
}
namespace zek::render {
class Image;
}

namespace kren::battle {

class BattleScene;
class HaiObject;
class Player;

class BattleSight : public sight::Sight {
public:
    static constexpr std::uint32_t kindId = 1049029527;

    using sight::Sight::Sight;

    std::uint32_t getKind() const override { return kindId; }

    // The table's area, 0 to 29: it picks the map and the tiles' texture folder.
    virtual std::int32_t areaIndex() const = 0;
    // The local player's seat, from the client.
    virtual std::int32_t localSeat() const = 0;
    // The client's mirrored game; empty before a table is set up.
    virtual std::shared_ptr<tov::mj::Game> getGame() const = 0;
    // The seat player of a seat; empty when none sits there.
    virtual std::shared_ptr<Player> getPlayer(std::int32_t seat) const = 0;
    // Empty before the scene is created and after it is gone.
    virtual std::shared_ptr<BattleScene> getBattleScene() const = 0;
    // The command being handled carries "reconnect": moves are instant and silent.
    virtual bool isReplaying() const = 0;
    virtual void playEffect(std::uint32_t id, float volume) = 0;

    // Bits of the battle flag word: between hands (set when a hand ends, cleared once the hand result's
    // title has entered; the score plates hold their values meanwhile), and a hand being played (dealt
    // and not yet ended). A sight that sets no bits answers none, so the hand takes no input.
    static constexpr std::uint32_t betweenHandsFlag = 0x2;
    static constexpr std::uint32_t handInProgressFlag = 0x80;
    virtual std::uint32_t battleFlags() const { return m_battleFlags.load(); }
    virtual void setBattleFlag(std::uint32_t flag) { m_battleFlags |= flag; }
    virtual void clearBattleFlag(std::uint32_t flag) { m_battleFlags &= ~flag; }
    void clearBetweenHands() { clearBattleFlag(betweenHandsFlag); }
    bool holdsScores() const { return (battleFlags() & betweenHandsFlag) != 0; }
    // The ordinary table, as opposed to watching or replaying a record.
    virtual bool isOrdinaryMode() const { return true; }
    // The battle UI's riichi switch; off without a battle UI.
    virtual bool isRiichiToggleOn() const { return false; }
    // A seat's points changed by `delta`; the battle UI shows it.
    virtual void onPointsAdded(Player& /*player*/, const tov::Bignum& /*delta*/) { }
    // The frame laid over every seat's camera picture; none while it is not loaded.
    virtual std::shared_ptr<zek::render::Image> wipeFrame() const { return nullptr; }

    // The river object of the latest discard; calls take their called tile from it.
    const std::shared_ptr<HaiObject>& lastDiscard() const { return m_lastDiscard; }
    void setLastDiscard(std::shared_ptr<HaiObject> object) { m_lastDiscard = std::move(object); }

private:
    std::shared_ptr<HaiObject> m_lastDiscard;
    std::atomic<std::uint32_t> m_battleFlags { 0 };
};

// The table layout setting (BATTLE_LAYOUT) of a context; 0 without one.
std::int32_t battleLayout(framework::Context* context);

} // namespace kren::battle
