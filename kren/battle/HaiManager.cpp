/*
 * Builds the wall as child objects and hands them out by index arithmetic on a ring of n tiles. An
 * even index is the upper tile of a stack and the next odd index the lower one, and the draw, dead
 * wall and dora steps all rely on that pairing. A hand runs resetWall, then setWallBreak, which
 * places the pointers, then draws and indicators; resetWall itself leaves the pointers as they
 * were. Live draws step forward from the break, while dead wall draws and dora indicators step
 * backward. m_taken records what has left the wall, and layoutDeadWall arranges the visible row in
 * layout 2.
 */
#include "kren/battle/HaiManager.h"

#include "engine/resource/ResourceManager.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/HaiObject.h"
#include "kren/framework/Context.h"
#include "kren/model/ModelResource.h"
#include "kren/resource/ResourcePaths.h"
#include "tov/mj/Config.h"
#include "tov/FormatTime.h"
#include "tov/mj/Game.h"

#include <algorithm>
#include <cstdio>
#include <glm/ext/matrix_transform.hpp>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float W = tileWidth;
constexpr float D = tileDepth;

// A tile lying face down.
const glm::mat4 faceDown = glm::rotate(glm::mat4(1.0f), std::numbers::pi_v<float> / 2.0f, glm::vec3(1, 0, 0));

// a mod n in 0 .. n-1 for any sign of a; n > 0.
std::int32_t wrap(std::int64_t a, std::int32_t n)
{
    // The remainder takes the sign of a: -1 % 136 is -1, which becomes 135.
    const std::int64_t r = a % n;
    return static_cast<std::int32_t>(r < 0 ? r + n : r);
}

std::string textureFolder(std::int32_t area)
{
    const auto& folders = resource::battle::tileTextureFolderByArea;
    // An area the table has no row for takes area 0's.
    const std::size_t row
        = area >= 0 && static_cast<std::size_t>(area) < folders.size() ? static_cast<std::size_t>(area) : 0;
    return std::string(folders[row]);
}

} // namespace

HaiManager::HaiManager(const std::weak_ptr<BattleSight>& sight, std::int32_t area)
    : framework::ComponentNode(sight)
    , m_tileModel(std::make_shared<model::ModelResource>(
          std::string(resource::battle::tileModel), textureFolder(area)))
    , m_generator(std::random_device()())
{
    if (const std::shared_ptr<framework::Context> context = getContext()) {
        context->getResourceManager().request(m_tileModel);
    }
}

HaiManager::~HaiManager() = default;

std::shared_ptr<BattleSight> HaiManager::battleSight() const
{
    return std::static_pointer_cast<BattleSight>(getSight());
}

std::int32_t HaiManager::layout() const
{
    return battleLayout(getContext().get());
}

bool HaiManager::isLoaded() const
{
    return m_tileModel->isLoaded();
}

std::shared_ptr<HaiObject> HaiManager::newTileObject()
{
    // shared_from_this needs the manager to be held by a shared_ptr already, so this cannot be
    // called from the constructor.
    auto object
        = std::make_shared<HaiObject>(std::static_pointer_cast<HaiManager>(shared_from_this()), getContext());
    if (m_tileModel->model()) {
        object->setModel(m_tileModel->model());
    }
    return object;
}

std::shared_ptr<HaiObject> HaiManager::addTileObject()
{
    std::shared_ptr<HaiObject> object = newTileObject();
    addChild(object);
    return object;
}

std::int32_t HaiManager::totalTiles() const
{
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::shared_ptr<tov::mj::Game> game = sight ? sight->getGame() : nullptr;
    return game && game->rules() ? std::max(game->rules()->totalTiles(), 0) : 0;
}

std::int32_t HaiManager::seatCount() const
{
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::shared_ptr<tov::mj::Game> game = sight ? sight->getGame() : nullptr;
    return game && game->rules() ? std::max(game->rules()->players, 0) : 0;
}

std::shared_ptr<HaiObject> HaiManager::wallTile(std::int32_t index) const
{
    // Checked before the cast, which would turn a negative index into a huge unsigned one.
    if (index < 0) {
        return nullptr;
    }
    return std::static_pointer_cast<HaiObject>(getChild(static_cast<std::uint32_t>(index)));
}

void HaiManager::resetWall()
{
    removeAllChildren();
    // With no tiles or seats this stays empty, and markTaken then accepts every index.
    m_taken.clear();
    const std::int32_t n = totalTiles();
    const std::int32_t p = seatCount();
    if (n <= 0 || p <= 0) {
        return;
    }
    m_taken.assign(static_cast<std::size_t>(n), false);
    const bool hidden = layout() == 2;
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::int32_t local = sight ? sight->localSeat() : 0;
    // Tiles a side, an even number so that every side is whole stacks.
    const std::int32_t d = std::max((n / p + 1) & ~1, 2);
    // Wall tiles go in first, in index order, so that child index equals wall index; later
    // additions land behind them.
    for (std::int32_t i = 0; i < n; ++i) {
        std::shared_ptr<HaiObject> tile = addTileObject();
        tile->setColour(glm::vec4(1.0f));
        // In layout 2 the whole wall waits hidden in one spot; tiles appear when they are drawn or
        // when layoutDeadWall places them.
        if (hidden) {
            tile->setHidden(true);
            tile->setLocator(zek::math::ScaleLocator(
                glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f * D, 0.0f)) * faceDown));
            continue;
        }
        const std::int32_t w = i % d;
        // The blocks of d tiles go round against the seat numbers: with 136 tiles and 4 seats, d
        // is 34 and indices 0, 34, 68 and 102 start sides 0, 3, 2 and 1.
        const std::int32_t side = wrap(static_cast<std::int64_t>(p) - i / d, p);
        const float x0 = p == 3 ? (static_cast<float>(side) + 7.5f) * W : anchorD().x;
        const glm::vec3 position(
            x0 - static_cast<float>(w / 2) * W, anchorD().y + (i % 2 == 0 ? D : 0.0f), anchorD().z);
        // The turn is relative to the local seat, so the local player's own side gets turn 0.
        tile->setLocator(zek::math::ScaleLocator(
            seatTurn(side - local) * glm::translate(glm::mat4(1.0f), position) * faceDown));
    }
}

void HaiManager::setWallBreak(std::int32_t dealer, std::int32_t dice)
{
    const std::int32_t n = totalTiles();
    const std::int32_t p = seatCount();
    if (n <= 0 || p <= 0) {
        return;
    }
    const std::int64_t stacks = (n / p + 1) / 2;
    // Counting starts with the dealer as 1: dealer 0 with a 7 among four seats lands on seat 2.
    const std::int32_t landing = wrap(static_cast<std::int64_t>(dealer) + dice - 1, p);
    const std::int32_t side = wrap(p - landing, p);
    // `side` is the landing seat's block number in the order resetWall built. With 136 tiles, 17
    // stacks a side, dealer 0 and dice 7, the break is (7 + 17 * 2) * 2 = 82, the upper tile of
    // the stack after the seven counted off.
    const std::int32_t at = wrap((static_cast<std::int64_t>(dice) + stacks * side) * 2, n);
    m_wallBreak = m_drawPointer = m_deadWallPointer = at;
    // Three stacks back from the break: 82 gives 76, the upper tile there. The two stacks between,
    // 78 to 81, are the first four dead wall draws. This must be set before layoutDeadWall, which
    // reads it.
    m_doraPointer = wrap(static_cast<std::int64_t>(at) + n - 6, n);
    layoutDeadWall();
}

bool HaiManager::isTaken(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_taken.size() && m_taken[static_cast<std::size_t>(index)];
}

bool HaiManager::markTaken(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_taken.size()) {
        return true; // no wall built: nothing to keep apart
    }
    if (m_taken[static_cast<std::size_t>(index)]) {
        return false;
    }
    m_taken[static_cast<std::size_t>(index)] = true;
    return true;
}

std::shared_ptr<HaiObject> HaiManager::takeTileObject(bool fromDeadWall)
{
    const std::int32_t n = totalTiles();
    if (n <= 0) {
        return nullptr;
    }
    // Each step is the ordinary draw; a tile already out of the wall is passed over, at most once
    // round the wall.
    for (std::int32_t tries = 0; tries < n; ++tries) {
        std::int32_t index = 0;
        if (fromDeadWall) {
            m_deadWallPointer = wrap(static_cast<std::int64_t>(m_deadWallPointer) + n - 1, n);
            // The other tile of the stack: the upper one comes first.
            index = m_deadWallPointer ^ 1;
        } else {
            // Wrapped again because the pointer may date from a hand with more tiles.
            index = wrap(m_drawPointer, n);
            m_drawPointer = wrap(static_cast<std::int64_t>(m_drawPointer) + 1, n);
        }
        // The pointer has already moved on, so a skipped tile is not tried again by the next draw.
        if (!markTaken(index)) {
            std::fprintf(stderr, "%s WARN | tiles: wall tile %d is already out of the wall; taking the next\n",
                tov::formatTime("%F %T").c_str(), index);
            continue;
        }
        std::shared_ptr<HaiObject> tile = wallTile(index);
        if (tile && layout() == 2) {
            tile->setHidden(false);
        }
        return tile;
    }
    std::fprintf(stderr, "%s WARN | tiles: no tile is left in the wall\n", tov::formatTime("%F %T").c_str());
    return nullptr;
}

void HaiManager::showDora(const tov::mj::Tile* tile)
{
    const std::int32_t n = totalTiles();
    if (n <= 0) {
        return;
    }
    // Runs before the flip so that in layout 2 the row already reaches the new indicator and has
    // put it in place.
    layoutDeadWall();
    if (const std::shared_ptr<HaiObject> indicator = wallTile(wrap(m_doraPointer, n))) {
        indicator->setHidden(false);
        indicator->setTile(tile);
        indicator->flip();
    }
    // Moves one stack further from the break, ready for the next indicator: 76 becomes 74.
    m_doraPointer = wrap(static_cast<std::int64_t>(m_doraPointer) + n - 2, n);
    if (const std::shared_ptr<BattleSight> sight = battleSight()) {
        sight->playEffect(doraEffectId, 1.0f);
    }
}

void HaiManager::showUraDora(const tov::mj::Tile* tile)
{
    const std::int32_t n = totalTiles();
    if (n <= 0) {
        return;
    }
    // Undoes the last step of showDora, so repeated calls go from the newest indicator back to the
    // first. Each call needs an earlier showDora to match it.
    m_doraPointer = wrap(static_cast<std::int64_t>(m_doraPointer) + 2, n);
    if (const std::shared_ptr<HaiObject> indicator = wallTile(m_doraPointer)) {
        indicator->revealUra();
    }
    // The lower tile of the indicator's stack: 77 under 76.
    if (const std::shared_ptr<HaiObject> under
        = wallTile(wrap(static_cast<std::int64_t>(m_doraPointer) + 1, n))) {
        under->setTile(tile);
        under->revealUra();
    }
    if (const std::shared_ptr<BattleSight> sight = battleSight()) {
        sight->playEffect(doraEffectId, 1.0f);
    }
}

void HaiManager::layoutDeadWall()
{
    const std::int32_t n = totalTiles();
    if (layout() != 2 || n <= 0) {
        return;
    }
    const std::int32_t start = wrap(static_cast<std::int64_t>(m_wallBreak) + n - 6, n);
    const std::int32_t c = wrap(static_cast<std::int64_t>(start) + 1 - m_doraPointer, n);
    // The row runs from the lower tile of the first indicator's stack back to the current
    // indicator, and is at least five stacks long. With start 76 and the pointer at 66, c is 11
    // and 12 tiles are laid out.
    const std::int32_t count = std::max(c + 1, 10);
    // Centres the row on x = 0: ten tiles make five stacks, from -2W to 2W.
    const float x0 = -0.5f * W * static_cast<float>(count / 2 - 1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::shared_ptr<HaiObject> tile = wallTile(wrap(static_cast<std::int64_t>(start) + 1 - i, n));
        if (!tile) {
            continue;
        }
        const glm::vec3 position(
            x0 + static_cast<float>(i / 2) * W, static_cast<float>(i % 2) * D + 0.5f * D, 0.0f);
        if ((tile->flags() & zek::render::Renderable::hiddenFlag) != 0) {
            tile->setLocator(zek::math::ScaleLocator(glm::translate(glm::mat4(1.0f), position) * faceDown));
            tile->setHidden(false);
        } else {
            // Only the position changes, so an indicator already turned over keeps its rotation
            // while it slides.
            zek::math::ScaleLocator target = tile->locator();
            target.setPosition(position);
            tile->moveTimed(target, 0.2, 0.0f, 0);
        }
    }
}

} // namespace kren::battle
