/*
 * Lays out a finished hand once, in the constructor, as child tile objects; render then only draws
 * them. A running point moves from left to right: addTile and addMeld each place their objects at
 * it and return where the next piece starts. The total from rowWidth must therefore match the sum
 * of those advances, or the row is no longer centred.
 */
#include "kren/battle/AgariHand.h"

#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Mentsu.h"
#include "kren/battle/Player.h"
#include "kren/sight/Sight.h"
#include "tov/mj/Game.h"
#include "tov/mj/Tile.h"

#include <cmath>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float W = tileWidth;
constexpr float H = tileHeight;
constexpr float px = AgariHand::pixelsPerUnit;
constexpr float designWidth = 1280.0f;
constexpr float designHeight = 720.0f;

} // namespace

// The 14 tile widths already cover three upright tiles of each meld, so a meld adds only what its
// sideways tile and gap need: 14.4 + 8 pixels. The last term is the one-tile space before the
// melds, less the gap after the final one. No melds give 680 pixels, one meld 742.4.
float AgariHand::rowWidth(std::size_t melds)
{
    float width = W * 14.0f * px + winningTileGap;
    if (melds > 0) {
        width += static_cast<float>(melds) * ((H - W) * px + meldGap) + (W * px - meldGap);
    }
    return width;
}

AgariHand::AgariHand(const std::weak_ptr<sight::Sight>& sight, const std::shared_ptr<Player>& player,
    const tov::mj::Tile* ronTile)
    : framework::ComponentNode(sight)
{
    if (!player) {
        return;
    }
    const auto& hand = player->handTiles();
    const auto& melds = player->melds();
    // Without melds the row starts at x = 640 - 340 = 300, and y is 360 - 120 - 96 = 144.
    glm::vec3 point(designWidth / 2.0f - rowWidth(melds.size()) / 2.0f,
        designHeight / 2.0f - 120.0f - W * 2.0f * px, 0.0f);
    if (ronTile != nullptr) {
        for (const tov::mj::Tile* tile : hand) {
            point = addTile(tile, point);
        }
        point.x += winningTileGap;
        point = addTile(ronTile, point);
    } else if (!hand.empty()) {
        // Written as i + 1 < size so that the last tile, the winning one, is left for after the
        // gap.
        for (std::size_t i = 0; i + 1 < hand.size(); ++i) {
            point = addTile(hand[i], point);
        }
        point.x += winningTileGap;
        point = addTile(hand.back(), point);
    }
    point.x += W * px;
    for (auto meld = melds.rbegin(); meld != melds.rend(); ++meld) {
        if (*meld) {
            point = addMeld(**meld, point);
        }
    }
}

AgariHand::~AgariHand() = default;

glm::vec4 AgariHand::doraTint(const tov::mj::Tile* tile) const
{
    glm::vec4 colour(1.0f);
    const std::shared_ptr<BattleUiHost> sight = std::dynamic_pointer_cast<BattleUiHost>(getSight());
    const std::shared_ptr<tov::mj::Game> game = sight ? sight->getGame() : nullptr;
    if (!game || tile == nullptr) {
        return colour;
    }
    // Each match multiplies again: two matching entries leave green and blue at 0.49.
    for (const tov::mj::Tile* dora : game->dora()) {
        if (tile->sameKind(dora)) {
            colour *= glm::vec4(1.0f, 0.7f, 0.7f, 1.0f);
        }
    }
    return colour;
}

// Gives null while the battle scene or its tile manager is missing; callers then leave that tile
// out.
std::shared_ptr<HaiObject> AgariHand::makeTile(const tov::mj::Tile* tile)
{
    const std::shared_ptr<BattleUiHost> sight = std::dynamic_pointer_cast<BattleUiHost>(getSight());
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    if (!scene || !scene->tiles()) {
        return nullptr;
    }
    std::shared_ptr<HaiObject> object = scene->tiles()->newTileObject();
    object->setTile(tile);
    object->locator().setUniformScale(px);
    object->setColour(doraTint(tile));
    addChild(object);
    return object;
}

glm::vec3 AgariHand::addTile(const tov::mj::Tile* tile, const glm::vec3& point)
{
    if (const std::shared_ptr<HaiObject> object = makeTile(tile)) {
        // The object's origin is its centre, hence the half-tile shift. The point advances even
        // without an object, so later tiles keep their places.
        object->locator().setPosition(point + glm::vec3(W * 0.5f * px, H * 0.5f * px, 0.0f));
    }
    return point + glm::vec3(W * px, 0.0f, 0.0f);
}

glm::vec3 AgariHand::addMeld(const Mentsu& meld, const glm::vec3& point)
{
    const float s = std::sin(std::numbers::pi_v<float> / 4.0f);
    const float c = std::cos(std::numbers::pi_v<float> / 4.0f);
    // A quarter turn about x that cancels the tilt of a tile lying face up, so table locators
    // stand upright here. Table depth, negative z, becomes height: -0.5 H turns into 31.2 pixels
    // up, level with addTile.
    const glm::quat upright(c, s, 0.0f, 0.0f);
    const auto& tiles = meld.tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::shared_ptr<HaiObject> object = makeTile(tiles[i]);
        if (!object) {
            continue;
        }
        const zek::math::Locator& at = meldLocator(meld.sidewaysIndex(), static_cast<int>(i));
        const glm::vec3 position(
            point.x + at.getPosition().x * px, point.y - at.getPosition().z * px, point.z);
        object->locator().setRotationAndPosition(upright * at.getRotation(), position);
    }
    // Every row of the meld table is 2 W + H wide, a four-tile meld included, since its fourth
    // tile is stacked.
    return point + glm::vec3((2.0f * W + H) * px + meldGap, 0.0f, 0.0f);
}

bool AgariHand::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (!isVisible()) {
        return false;
    }
    // The copy keeps the program change from reaching the caller's parameters.
    zek::render::RenderParam own(param);
    own.setProgram(renderer.findProgram(agariProgramId));
    own.setProgramId(agariProgramId);
    forEachChild([&](zek::framework::Component& child) { child.render(renderer, own); });
    return true;
}

} // namespace kren::battle
