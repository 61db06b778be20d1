#pragma once
// The tiles of a hand: the wall built at the hand's start, the wall break from the dice, tiles
// handed out in draw order from the live wall and from the dead wall, and the dora and ura-dora
// indicators. The wall's tile objects are the manager's children (child index = wall index);
// copies made for calls follow them. Every wall index is taken modulo the tile count, so draws
// past the end wrap; a table without tiles or seats builds no wall and hands out nothing.
// A tile object is handed out once a hand: a draw that lands on one already out of the wall (a
// server that dealt before the dice) is logged and takes the next one still in the wall, so that
// no tile is pulled out of a hand or a river.
//
// Frame thread; the children are drawn with the scene on the window thread.

#include "kren/framework/ComponentNode.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace tov::mj {
class Tile;
}
namespace kren::model {
class ModelResource;
}

namespace kren::battle {

class BattleSight;
class HaiObject;

class HaiManager : public framework::ComponentNode {
public:
    static constexpr std::uint32_t doraEffectId = 878842106;

    HaiManager(const std::weak_ptr<BattleSight>& sight, std::int32_t area);
    ~HaiManager() override;

    bool isLoaded() const;
    // A tile object of this manager bound to the tile model; `addTileObject` also adds it as the last child.
    std::shared_ptr<HaiObject> newTileObject();
    std::shared_ptr<HaiObject> addTileObject();

    void resetWall();
    void setWallBreak(std::int32_t dealer, std::int32_t dice);
    // The next tile object still in the wall, in draw order; empty when none is left.
    std::shared_ptr<HaiObject> takeTileObject(bool fromDeadWall);
    // The wall index has been handed out since the wall was built.
    bool isTaken(std::int32_t index) const;
    void showDora(const tov::mj::Tile* tile);
    void showUraDora(const tov::mj::Tile* tile);

    // The rules' tile count and player count; 0 without a game.
    std::int32_t totalTiles() const;
    std::int32_t seatCount() const;

    std::int32_t wallBreak() const { return m_wallBreak; }
    std::int32_t drawPointer() const { return m_drawPointer; }
    std::int32_t deadWallPointer() const { return m_deadWallPointer; }
    std::int32_t doraPointer() const { return m_doraPointer; }
    std::shared_ptr<HaiObject> wallTile(std::int32_t index) const;
    const std::shared_ptr<model::ModelResource>& tileModel() const { return m_tileModel; }
    std::mt19937& generator() { return m_generator; }
    std::shared_ptr<BattleSight> battleSight() const;
    std::int32_t layout() const;

private:
    void layoutDeadWall();
    // Marks the index handed out; false when it was already.
    bool markTaken(std::int32_t index);

    std::shared_ptr<model::ModelResource> m_tileModel;
    std::int32_t m_wallBreak = 0;
    std::int32_t m_drawPointer = 0;
    std::int32_t m_deadWallPointer = 0;
    std::int32_t m_doraPointer = 0;
    // One entry a wall index: handed out since resetWall.
    std::vector<bool> m_taken;
    std::mt19937 m_generator;
};

} // namespace kren::battle
