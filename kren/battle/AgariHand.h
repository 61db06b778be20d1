#pragma once
// The winner's tiles on the win result, upright in the battle UI's 1280 x 720 space at 24 pixels a
// table unit: the concealed hand in a row, the winning tile 8 pixels apart, then the called melds
// from the latest back to the first, each laid out as on the table. Tiles of a kind in the game's
// dora list are tinted red, more for each matching entry. Drawn with the renderer's agari program.
//
// Frame thread (construction); drawn on the window thread.

#include "kren/framework/ComponentNode.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace tov::mj {
class Tile;
}

namespace kren::battle {

class HaiObject;
class Mentsu;
class Player;

class AgariHand : public framework::ComponentNode {
public:
    static constexpr std::uint32_t agariProgramId = 59538644;
    static constexpr float pixelsPerUnit = 24.0f;
    static constexpr float winningTileGap = 8.0f;
    static constexpr float meldGap = 8.0f;

    // `sight`: the battle sight of the table. `ronTile`: the discard won on; none for a self-drawn win
    // (the hand's last tile is the winning one).
    AgariHand(const std::weak_ptr<sight::Sight>& sight, const std::shared_ptr<Player>& player,
        const tov::mj::Tile* ronTile);
    ~AgariHand() override;

    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;

    // The row's width in pixels for a number of called melds.
    static float rowWidth(std::size_t melds);
    // The colour of a tile against the game's dora list.
    glm::vec4 doraTint(const tov::mj::Tile* tile) const;

private:
    std::shared_ptr<HaiObject> makeTile(const tov::mj::Tile* tile);
    glm::vec3 addTile(const tov::mj::Tile* tile, const glm::vec3& point);
    glm::vec3 addMeld(const Mentsu& meld, const glm::vec3& point);
};

} // namespace kren::battle
