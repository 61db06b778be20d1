#pragma once
// The battle's shared constant tables, built during static initialisation and read-only
// afterwards: the call words with their announcement cluster and sound, the tile labels, the
// tile's measures and the points, transforms and locators the table layout derives from them.
// Any thread may read them.

#include "engine/math/Locator.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string_view>

namespace tov::mj {
class Tile;
}

namespace kren::battle {

// One declaration as the table shows and announces it.
struct CallWord {
    std::string_view word;
    // The announcement object's cluster model (shared by a group of words).
    std::uint32_t clusterId;
    std::uint32_t soundId;
};

// Declarations by the command id of the game-server command that announces them.
using CallWordTable = std::map<std::uint32_t, CallWord>;
const CallWordTable& callWords();

// The label of a tile's kind (the table's entry suit x 9 + number - 1); empty for the hidden tile
// and for no tile.
std::string_view tileLabel(const tov::mj::Tile* tile);

// The tile model's measures in table units.
inline constexpr float tileWidth = 2.0f;
inline constexpr float tileHeight = 2.6f;
inline constexpr float tileDepth = 1.6f;
inline constexpr float tileSpacing = 0.2f;
inline constexpr float layoutScale = 0.85f;

// The winning-hand display's tile in pixels: half a tile at 24 pixels a unit.
extern const glm::vec2 agariTileSize;
// Layout points of the hands, the rivers and the wall.
extern const glm::vec3 layoutPointE;
extern const glm::vec3 layoutPointF;
extern const glm::vec3 layoutPointG;
extern const float layoutOffsetH;
// The riichi stick's place in a seat's layout-2 frame, and the dice's.
extern const glm::mat4 richiStickOffset;
extern const glm::mat4 diceTransform;

// Function-local, made on first use.
const glm::vec3& anchorA();
const glm::vec3& anchorB();
// Start of the hand row.
const glm::vec3& anchorC();
// Origin of the wall.
const glm::vec3& anchorD();

// Where a meld puts its tiles: tile p (0 to 3) of a meld whose called tile sits at sideways index
// s (0 to 2, 3 without a called tile) takes meldLocators[s * 4 + p] (the table's entry s x 4 + p + 1).
inline constexpr std::size_t meldLocatorCount = 16;
extern const std::array<zek::math::Locator, meldLocatorCount> meldLocators;
// The locator for (sideways index, tile position); both clamped into the table.
const zek::math::Locator& meldLocator(int sideways, int position);

// A seat's frame: rotation by relativeSeat x 90 degrees about the vertical axis.
glm::mat4 seatTurn(int relativeSeat);

// The per-seat placement frames of table layout 2, by relative seat: rotation(r x 90 degrees about
// the vertical axis) x translation(t_r).
extern const std::array<glm::mat4, 4> seatMatricesLayout2;

} // namespace kren::battle
