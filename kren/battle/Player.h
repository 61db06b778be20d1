#pragma once
// A seat at the table as the 3D parts see it: its seat and its frame on the table (turned by the
// relative seat), where its hand tiles stand, its concealed hand in shown order, its melds and the
// portrait view the scene attaches to it. The battle's seat player builds on this.
//
// Frame thread.

#include "engine/math/ScaleLocator.h"

#include "tov/bignum.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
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
    // Drops that view when it is the attached one.
    virtual void detachPortrait(const std::shared_ptr<zek::cluster::ClusterObject>& view);

    std::shared_ptr<BattleSight> getSight() const { return m_sight.lock(); }

    // --- what the score plate shows
    const tov::Bignum& points() const { return m_points; }
    void setPoints(const tov::Bignum& points) { m_points = points; }
    // The player's points minus the local player's (0 without a local player).
    tov::Bignum pointDiffToLocal() const;
    // Remote seats show the difference to the local player; the local seat its points.
    bool showsPointDiff() const { return !isLocal(); }
    // Set once the player has been reset for the current hand.
    bool isSetUpForHand() const { return m_setUpForHand; }
    void setSetUpForHand(bool value) { m_setUpForHand = value; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& accountKind() const { return m_accountKind; }
    void setAccountKind(std::string kind) { m_accountKind = std::move(kind); }
    // Equal kinds; the ordinary "user" kind also stands for "masked", "dev" and "qa" accounts.
    bool matchesAccountKind(const std::string& kind) const;
    std::int32_t level() const { return m_level; }
    void setLevel(std::int32_t level) { m_level = level; }
    std::uint32_t userId() const { return m_userId; }
    void setUserId(std::uint32_t id) { m_userId = id; }
    // The seat wind's name; the label adds "家" ("東家"), empty without a wind.
    void setWindName(std::string name) { m_windName = std::move(name); }
    std::string windLabel() const { return m_windName.empty() ? std::string() : m_windName + "家"; }
    // The result voice file the game server named for this player; empty without one.
    const std::string& resultVoicePath() const { return m_resultVoicePath; }
    void setResultVoicePath(std::string path) { m_resultVoicePath = std::move(path); }
    bool isDisconnected() const { return m_disconnected; }
    void setDisconnected(bool value) { m_disconnected = value; }
    // The name label's own colour, kept the first time a label is drawn.
    void keepNameColour(const glm::vec4& colour);
    // The kept colour, with red, green and blue halved while disconnected.
    glm::vec4 nameColour() const;

private:
    std::weak_ptr<BattleSight> m_sight;
    std::int32_t m_seat;
    std::vector<const tov::mj::Tile*> m_handTiles;
    std::vector<std::shared_ptr<Mentsu>> m_melds;
    std::shared_ptr<zek::cluster::ClusterObject> m_portraitView;
    tov::Bignum m_points;
    bool m_setUpForHand = false;
    std::string m_name;
    std::string m_accountKind;
    std::string m_windName;
    std::string m_resultVoicePath;
    std::int32_t m_level = 0;
    std::uint32_t m_userId = 0;
    bool m_disconnected = false;
    bool m_nameColourKept = false;
    glm::vec4 m_nameColour { 1.0f };
};

} // namespace kren::battle
