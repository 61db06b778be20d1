#pragma once
// One player's score plate in the battle UI: the name label in the style of the player's account
// kind, the level icon, the seat-wind mark, the disconnected mark, and either the points or the
// difference to the local player's points. Shown numbers run toward new values over a few frames
// and stand still while the battle scene holds the scores between hands.
//
// Frame thread.

#include "kren/framework/Component.h"
#include "tov/bignum.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zek::cluster {
class ClusterObject;
}
namespace zek::level {
class LevelNode;
}
namespace tov::mj {
class Tile;
}

namespace kren::battle {

class Player;

class Score : public framework::Component {
public:
    using Object = std::shared_ptr<zek::cluster::ClusterObject>;

    static constexpr std::uint32_t activeFlag = 0x1;
    static constexpr std::uint32_t diffFlag = 0x2;

    static constexpr std::uint32_t pointsElement = 1753662097;
    // The difference elements when zero, positive and negative.
    static constexpr std::uint32_t diffElements[3] = { 224873643, 910908872, 1736476354 };

    Score(const std::shared_ptr<Player>& player, std::shared_ptr<zek::level::LevelNode> plate);
    ~Score() override;

    void updateLabels();
    void updateBadge();
    void setWindMark(const tov::mj::Tile* tile);
    void showDisconnectMark();
    void hideDisconnectMark();
    // Targets set directly at the game's end, while the scene holds the scores.
    void setTargets(const tov::Bignum& points, const tov::Bignum& diff);

    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void forEachChild(const ChildFunction&) override { }
    // One frame's work; onUpdate runs it.
    void update();

    // One frame's move of `shown` toward `target`: a fifth of the way past it, closing in from
    // alternating sides, landing on it once the fifth is below 100. False when already there.
    static bool approach(tov::Bignum& shown, const tov::Bignum& target);
    // The prefix and element index of a difference: "+" 1 above zero, "" 2 below, "±" 0 at zero.
    static std::pair<std::string, std::size_t> diffSign(const tov::Bignum& diff);

    std::uint32_t flags() const { return m_flags; }
    const tov::Bignum& shownPoints() const { return m_shownPoints; }
    const tov::Bignum& shownDiff() const { return m_shownDiff; }

private:
    void redraw();

    std::weak_ptr<Player> m_player;
    std::shared_ptr<zek::level::LevelNode> m_plate;
    Object m_nameObject;
    Object m_levelIcon;
    Object m_pointsObject;
    Object m_windMark;
    Object m_disconnectMark;
    tov::Bignum m_targetPoints;
    tov::Bignum m_targetDiff;
    tov::Bignum m_shownPoints;
    tov::Bignum m_shownDiff;
    std::uint32_t m_flags = 0;
};

} // namespace kren::battle
