#pragma once
// A seat at the table as the 3D parts see it: its seat and its frame on the table (turned by the
// relative seat), where its hand tiles stand, its concealed hand in shown order, its melds and the
// portrait view the scene attaches to it. The battle's seat player builds on this.
//
// Frame thread.

#include "engine/math/ScaleLocator.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace tov::mj {
class Tile;
}
namespace zek::cluster {
class ClusterObject;
}

namespace kren::battle {

class BattleSight;
class Mentsu;

class Player {
public:
    Player(std::weak_ptr<BattleSight> sight, std::int32_t seat);
    virtual ~Player();

    std::int32_t seat() const { return m_seat; }
    // (seat - local seat) & 3: 0 is the local player.
    std::int32_t relativeSeat() const;
    bool isLocal() const { return relativeSeat() == 0; }

    // The seat frame's rotation, through the battle scene.
    glm::mat4 seatMatrix() const;
    // Table layout 2 moves the near and far hands toward the camera on a taller design screen.
    glm::vec3 seatOffset() const;
    // Where hand tile `index` stands in the seat frame, at `angle` (0 standing, -pi/2 face up,
    // +pi/2 face down); the local standing tiles lean toward the camera.
    glm::mat4 handTileTransform(std::int32_t index, float angle) const;
    zek::math::ScaleLocator handLocator(std::int32_t index, float angle) const;
    // 0 for the local seat or a hidden tile, else -pi/2.
    float handTileAngle(const tov::mj::Tile* tile) const;

    // The concealed hand in the order shown; the drawn tile last.
    const std::vector<const tov::mj::Tile*>& handTiles() const { return m_handTiles; }
    void setHandTiles(std::vector<const tov::mj::Tile*> tiles) { m_handTiles = std::move(tiles); }
    // The called melds, the first called first.
    const std::vector<std::shared_ptr<Mentsu>>& melds() const { return m_melds; }
    void addMeld(std::shared_ptr<Mentsu> meld) { m_melds.push_back(std::move(meld)); }

    // The portrait view the scene made for this seat.
    virtual void attachPortrait(std::shared_ptr<zek::cluster::ClusterObject> view);
    const std::shared_ptr<zek::cluster::ClusterObject>& portraitView() const { return m_portraitView; }

    std::shared_ptr<BattleSight> getSight() const { return m_sight.lock(); }

private:
    std::weak_ptr<BattleSight> m_sight;
    std::int32_t m_seat;
    std::vector<const tov::mj::Tile*> m_handTiles;
    std::vector<std::shared_ptr<Mentsu>> m_melds;
    std::shared_ptr<zek::cluster::ClusterObject> m_portraitView;
};

} // namespace kren::battle
