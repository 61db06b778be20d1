/*
 * Keeps a seat's tile objects in step with the rules: the hooks called by the rules seat add, take
 * and move objects between hand, river and melds, and the score display is refreshed from the same
 * state. A drawn tile goes to the end of the hand; a discard or call takes its objects out inside
 * sortHand's callback, after which the hand is sorted and closed up. The handLaidOut flag tells
 * whether that is still due, and two cursors hold the next free place in the river and among the
 * melds.
 */
#include "kren/battle/Player.h"

#include "engine/camera/PerspectiveCamera.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Mentsu.h"
#include "kren/battle/Score.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/model/Behavior.h"
#include "tov/mj/Game.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/Tile.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <numbers>
#include <random>

namespace kren::battle {

namespace {

constexpr float W = tileWidth;
constexpr float H = tileHeight;
constexpr float D = tileDepth;
constexpr float halfPi = std::numbers::pi_v<float> / 2.0f;
const glm::vec4 tsumogiriColour(1.0f, 1.0f, 0.6f, 1.0f);

// Column 3 of the matrix is the translation; resetting it leaves the turn alone, so the caller can
// supply its own position.
glm::mat4 rotationOf(const zek::math::Locator& locator)
{
    glm::mat4 rotation = locator.getMatrix();
    rotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return rotation;
}

// A null tile and the unknown tile both mean hidden; using one pointer for both lets tiles be
// compared by address.
const tov::mj::Tile* orHidden(const tov::mj::Tile* tile)
{
    return tile != nullptr ? tile : tov::mj::unknownTile();
}

} // namespace

// --- Mentsu of the table

Mentsu::Mentsu(Player& player, const glm::mat4& origin, std::shared_ptr<tov::mj::Mentsu> meld)
    : m_sidewaysIndex(noCalledTile)
    , m_origin(origin)
    , m_meld(std::move(meld))
{
    if (!m_meld) {
        return;
    }
    tov::mj::Tiles own = m_meld->tiles();
    const tov::mj::Tile* called = m_meld->calledTile();
    if (called != nullptr) {
        // The called tile comes from another seat's river. Left in the list, it would make
        // takeHandTile give up one hidden hand tile too many.
        own.remove(called, true);
    }
    for (const tov::mj::Tile* tile : own) {
        if (std::shared_ptr<HaiObject> object = player.takeHandTile(tile)) {
            m_objects.push_back(std::move(object));
        }
    }
    const std::shared_ptr<BattleSight> sight = player.getSight();
    const std::shared_ptr<tov::mj::Game> game = player.game();
    // This needs the game's turn to be still the discarder's. With the caller at seat 1, a discard
    // by seat 0 gives 3 - 3 = 0, by seat 3 gives 3 - 2 = 1 and by seat 2 gives 3 - 1 = 2.
    if (called != nullptr && sight && sight->lastDiscard() && game) {
        // Counted from the caller: the discarder on its left gives 0, across 1, on its right 2.
        m_sidewaysIndex = 3 - ((game->turn() - player.seat()) & 3);
        if (std::shared_ptr<HaiObject> copy = sight->lastDiscard()->copyForCall()) {
            copy->setTile(called);
            // The hand may have yielded fewer objects than the meld has tiles, so the position is
            // capped at the end of the list to keep the iterator valid.
            const auto at = static_cast<std::ptrdiff_t>(
                std::min<std::size_t>(static_cast<std::size_t>(m_sidewaysIndex), m_objects.size()));
            m_objects.insert(m_objects.begin() + at, std::move(copy));
        }
    }
    // Runs after the insertion because an object's index decides its place in the meld. m_tiles is
    // filled in the same order, so both lists share their indices.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        m_objects[i]->moveTimed(
            zek::math::ScaleLocator(m_origin * meldLocator(m_sidewaysIndex, static_cast<int>(i)).getMatrix()),
            0.1, 1.0f, 0);
        m_tiles.push_back(m_objects[i]->tile());
    }
}

// The added tile takes place 3 whatever the list's length. A null object, as takeHandTile returns
// for an empty hand, leaves the meld as it was.
void Mentsu::addKanTile(const std::shared_ptr<HaiObject>& object)
{
    if (!object) {
        return;
    }
    m_objects.push_back(object);
    m_tiles.push_back(object->tile());
    object->moveTimed(
        zek::math::ScaleLocator(m_origin * meldLocator(m_sidewaysIndex, 3).getMatrix()), 0.1, 1.0f, 0);
}

// --- Player

Player::Player(std::weak_ptr<BattleSight> sight)
    : m_sight(std::move(sight))
    , m_riverCursor(anchorA())
    , m_meldCursor(anchorB())
{
}

Player::Player(std::weak_ptr<BattleSight> sight, std::int32_t seat)
    : Player(std::move(sight))
{
    setSeatIndex(seat);
}

Player::~Player() = default;

// Null when there is no game or it is not a client; callers then fall back to the sight or do
// without.
std::shared_ptr<client::Client> Player::client() const
{
    return std::dynamic_pointer_cast<client::Client>(game());
}

std::int32_t Player::relativeSeat() const
{
    std::int32_t local = 0;
    if (const std::shared_ptr<client::Client> held = client()) {
        local = held->ownSeat();
    } else if (const std::shared_ptr<BattleSight> sight = getSight()) {
        local = sight->localSeat();
    }
    // The mask wraps negative differences: seat 1 seen from local seat 2 is -1 & 3 = 3. The local
    // seat itself is 0 and the one across is 2.
    return (seat() - local) & 3;
}

glm::mat4 Player::seatMatrix() const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    return scene ? scene->seatRotation(seat()) : glm::mat4(1.0f);
}

glm::vec3 Player::seatOffset() const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    const std::int32_t r = relativeSeat();
    // Only layout 2 shifts a seat, and only the local seat and the one across from it (0 and 2).
    if (battleLayout(context.get()) != 2 || (r & 1) != 0) {
        return glm::vec3(0.0f);
    }
    const float k = r == 0 ? 2.5f : 3.5f;
    // Grows with the design height: 720 gives 0 and 960 gives 1, which for the local seat adds 2.5
    // tile depths to the fixed offset.
    const float f = (context->designHeight() - 720.0f) / 240.0f;
    return glm::vec3(0.0f, 0.0f, layoutOffsetH + k * D * f);
}

glm::mat4 Player::handTileTransform(std::int32_t index, float angle) const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    const glm::vec3 eye = scene && scene->camera() ? scene->camera()->eye() : glm::vec3(0.0f);
    // The local player's standing tiles are turned towards the camera. Any other angle, such as a
    // quarter turn for a shown hand, is used as given.
    const bool facing = isLocal() && angle == 0.0f;
    const float i = static_cast<float>(index);
    if (battleLayout(context.get()) == 2) {
        const float s = facing ? 1.85f : 0.85f;
        const glm::vec3 e = facing ? layoutPointE : glm::vec3(-0.5f * W, 0.0f, 0.0f);
        // The height is half the vertical extent of the turned tile, so its lower edge stays on
        // the table: half the tile height at angle 0, half its depth at a quarter turn. The size
        // factor s also widens the step between tiles.
        const glm::vec3 position = anchorC() + seatOffset() + e
            + glm::vec3(i * W * s,
                std::abs(std::cos(angle) * H * s * 0.5f) + std::abs(std::sin(angle) * D * s * 0.5f), 0.0f);
        float tilt = angle;
        if (facing) {
            const glm::vec3 toEye = eye - position;
            const float distance = glm::length(toEye);
            // Turns the tile's z axis to the eye: an eye as far above the tile as in front of it
            // gives -45 degrees. The zero test avoids a division when eye and tile coincide.
            tilt = distance > 0.0f ? -std::atan2(toEye.y / distance, toEye.z / distance) : 0.0f;
        }
        // Scaling applies first, then the turn about the tile's own centre, then the translation,
        // so neither of the first two shifts the position.
        glm::mat4 result = glm::translate(glm::mat4(1.0f), position);
        result = glm::rotate(result, tilt, glm::vec3(1, 0, 0));
        return glm::scale(result, glm::vec3(s));
    }
    const glm::vec3 position = anchorC() + seatOffset()
        + glm::vec3(i * W, std::abs(std::sin(angle) * D * 0.5f) + std::abs(std::cos(angle) * H * 0.5f), 0.0f);
    const float tilt = facing ? std::atan2(eye.y - position.y, eye.z - position.z) - halfPi : angle;
    return glm::rotate(glm::translate(glm::mat4(1.0f), position), tilt, glm::vec3(1, 0, 0));
}

zek::math::ScaleLocator Player::handLocator(std::int32_t index, float angle) const
{
    return zek::math::ScaleLocator(seatMatrix() * handTileTransform(index, angle));
}

// Known tiles of another seat lie flat, while hidden ones stand. The local hand gets 0, which
// handTileTransform takes as the sign to face the camera.
float Player::handTileAngle(const tov::mj::Tile* tile) const
{
    if (isLocal() || tile == nullptr || tile->isUnknown()) {
        return 0.0f;
    }
    return -halfPi;
}

// --- the rules seat's hooks

void Player::setHand(const tov::mj::Tiles& tiles)
{
    const std::size_t before = concealed().size();
    TablePlayer::setHand(tiles);
    // A refusal is recognised by the unchanged tile count, so a hand of the same size as the one
    // held counts as refused too.
    if (concealed().size() == before) {
        return; // refused by the rules: nothing to lay out
    }
    bool first = true;
    for (const tov::mj::Tile* tile : tiles) {
        // Each object is placed by the hand's current size, so the deal order sets the places.
        // Only the first tile carries the sound, which keeps it from playing once per tile.
        addHandTile(tile, false, first ? dealSound : 0, glm::vec3(0.0f));
        first = false;
    }
}

void Player::resetRound()
{
    // The open call and the hover end while m_hand still has its objects.
    cancelCall();
    setHover(-1);
    TablePlayer::resetRound();
    m_hand.clear();
    m_river.clear();
    m_melds.clear();
    m_handTiles.clear();
    m_riverCursor = anchorA();
    m_meldCursor = anchorB();
    m_setUpForHand = true;
    if (m_score) {
        m_score->updateLabels();
        m_score->updateBadge();
    }
    // Zero makes the next round's first discard choose the number of river rows again.
    m_riverRows = 0;
}

void Player::onHandShown(const tov::mj::Tiles& tiles)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_hand.size(); ++i) {
        const std::shared_ptr<HaiObject>& object = m_hand[i];
        // Hidden objects take the shown tiles in the order given; objects with a known tile keep
        // it and use none up.
        if ((object->tile() == nullptr || object->tile()->isUnknown()) && next < tiles.size()) {
            object->setTile(tiles[next++]);
        }
        object->moveTimed(handLocator(static_cast<std::int32_t>(i), -halfPi), 0.1, 1.0f, 0);
        std::erase(m_callFilter, object->tile());
    }
    syncHandTiles();
    playEffect(openHandSound);
}

void Player::onMeldCalled(const std::shared_ptr<tov::mj::Mentsu>& group)
{
    TablePlayer::onMeldCalled(group);
    // The callback runs before sortHand returns, so capturing by reference holds. Taking the
    // meld's tiles clears handLaidOut, and the same call then closes the gaps in the hand.
    sortHand([this, &group] { placeMeld(group); });
    playEffect(meldSound);
}

void Player::onQuadAdded(const std::shared_ptr<tov::mj::Mentsu>& group, const tov::mj::Tile* tile)
{
    // Matches the very group object the meld was built from, not its tiles. The hand is not sorted
    // here; taking the tile only marks it for the next sortHand.
    const auto found = std::find_if(m_melds.begin(), m_melds.end(),
        [&group](const std::shared_ptr<Mentsu>& meld) { return meld->meld() == group; });
    if (found == m_melds.end()) {
        return; // not a group of this seat: the hand stays as it is
    }
    (*found)->addKanTile(takeHandTile(tile));
    playEffect(meldSound);
}

bool Player::draw(const tov::mj::Tile* tile, bool replacement)
{
    const std::size_t before = concealed().size();
    const bool wins = TablePlayer::draw(tile, replacement);
    // The count tells whether the rules took the tile; without this test a refused draw would
    // leave an extra object on the table.
    if (concealed().size() == before) {
        return wins; // a draw into a full hand was refused
    }
    addHandTile(orHidden(tile), replacement, drawSound, glm::vec3(tileSpacing, 0.0f, 0.0f));
    if (const std::shared_ptr<client::Client> held = client()) {
        held->clearTurnMarksExcept(seat());
    }
    setTurnMark(true);
    return wins;
}

void Player::onPointsSet(const tov::Bignum& /*value*/)
{
    // pointsReady stays false until this bit is set, for this seat and for the local one.
    setFlag(pointsKnown, true);
    if (m_score) {
        m_score->setWindMark(seatWind());
    }
}

void Player::onPointsAdded(const tov::Bignum& value)
{
    if (const std::shared_ptr<BattleSight> sight = getSight()) {
        sight->onPointsAdded(*this, value);
    }
}

void Player::onDiscarded(const std::shared_ptr<tov::mj::DiscardRecord>& record)
{
    setTurnMark(false);
    if (record) {
        // The discard is taken before the sort because m_pendingDiscardIndex, and "last tile" for
        // a drawn one, refer to the unsorted order.
        sortHand([this, &record] { placeDiscard(*record); });
    }
    // sortHand has just restored the hover by index, which may now name another tile.
    setHover(-1);
}

// --- hand and table

void Player::addHandTile(
    const tov::mj::Tile* tile, bool fromDeadWall, std::uint32_t sound, const glm::vec3& startOffset)
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    const std::shared_ptr<HaiManager> manager = scene ? scene->tiles() : nullptr;
    std::shared_ptr<HaiObject> object = manager ? manager->takeTileObject(fromDeadWall) : nullptr;
    // Without a sight, scene, manager or free object the hand stays unchanged. Past this point the
    // sight is known to exist, since the object was reached through it.
    if (!object) {
        return;
    }
    tile = orHidden(tile);
    object->setTile(tile);
    glm::vec3 offset = startOffset;
    if (battleLayout(sight->getContext().get()) == 2) {
        offset *= isLocal() ? 1.85f : 0.85f;
    }
    // Despite its name the offset is part of the destination: a drawn tile comes to rest a gap
    // away from the hand, until sortHand slides it in without one. The current size is the index
    // of the next free place.
    const glm::mat4 place = seatMatrix() * glm::translate(glm::mat4(1.0f), offset)
        * handTileTransform(static_cast<std::int32_t>(m_hand.size()), handTileAngle(tile));
    object->moveTimed(zek::math::ScaleLocator(place), 0.2, 2.0f, sound);
    m_hand.push_back(std::move(object));
    setFlag(handLaidOut, false);
    syncHandTiles();
}

void Player::sortHand(const std::function<void()>& callback)
{
    // The hover is lifted so that neither the callback nor the sort moves a hovered tile, and
    // comes back as an index, not as a tile.
    const std::int32_t hover = m_hoverIndex;
    setHover(-1);
    if (callback) {
        callback();
    }
    // Only a hand changed since the last layout is sorted. The stable sort leaves tiles that rank
    // equal, such as hidden ones, in their old order.
    if ((playerFlags() & handLaidOut) == 0) {
        std::stable_sort(m_hand.begin(), m_hand.end(),
            [](const std::shared_ptr<HaiObject>& a, const std::shared_ptr<HaiObject>& b) {
                return tov::mj::tileLess(a->tile(), b->tile());
            });
        for (std::size_t i = 0; i < m_hand.size(); ++i) {
            m_hand[i]->slideTo(handLocator(static_cast<std::int32_t>(i), handTileAngle(m_hand[i]->tile())));
        }
        setFlag(handLaidOut, true);
        syncHandTiles();
    }
    setHover(hover);
}

void Player::layDownHand()
{
    for (std::size_t i = 0; i < m_hand.size(); ++i) {
        // The opposite quarter turn to the one onHandShown uses, so the tiles fall on their other
        // side.
        m_hand[i]->moveTimed(handLocator(static_cast<std::int32_t>(i), halfPi), 0.1, 1.0f, 0);
    }
}

std::int32_t Player::randomHandIndex()
{
    if (m_hand.size() < 2) {
        return -1;
    }
    const std::shared_ptr<tov::mj::Game> held = game();
    if (!held) {
        return 0;
    }
    // The upper bound leaves out the last tile, the drawn one: 14 objects give 0 to 12. Fewer than
    // two give -1, which callers must handle before indexing.
    std::uniform_int_distribution<std::int32_t> pick(0, static_cast<std::int32_t>(m_hand.size()) - 2);
    return pick(held->random());
}

std::shared_ptr<HaiObject> Player::takeHandTile(const tov::mj::Tile* tile)
{
    tile = orHidden(tile);
    // Looks for the exact tile first. Only when no object shows it does a hidden one stand in, and
    // it is then given the tile asked for.
    auto found = std::find_if(m_hand.begin(), m_hand.end(),
        [tile](const std::shared_ptr<HaiObject>& object) { return object->tile() == tile; });
    if (found == m_hand.end()) {
        found = std::find_if(m_hand.begin(), m_hand.end(), [](const std::shared_ptr<HaiObject>& object) {
            return object->tile() == nullptr || object->tile()->isUnknown();
        });
        if (found == m_hand.end()) {
            return nullptr;
        }
        // Another seat's hidden hand: any tile but the drawn one may be the one shown. A hand of one
        // hidden tile gives that tile.
        const std::int32_t index = randomHandIndex();
        if (index >= 0) {
            found = m_hand.begin() + index;
        }
        (*found)->setTile(tile);
    }
    // A copy of the pointer, because the removal invalidates the iterator and drops the hand's own
    // reference.
    std::shared_ptr<HaiObject> object = *found;
    removeHandTile(object);
    return object;
}

void Player::removeHandTile(const std::shared_ptr<HaiObject>& object)
{
    // The argument must not be a reference into m_hand itself, which the erase would shift;
    // takeHandTile and takeDiscardTile pass their own copies. The remaining tiles do not move
    // until the next sortHand.
    std::erase(m_hand, object);
    for (const std::shared_ptr<HaiObject>& rest : m_hand) {
        rest->setMarks(rest->marks() & ~HaiObject::chosenMark);
    }
    setFlag(handLaidOut, false);
    syncHandTiles();
}

std::shared_ptr<HaiObject> Player::takeDiscardTile(const tov::mj::DiscardRecord& record)
{
    const bool tsumogiri = (record.flags & tov::mj::DiscardRecord::kTsumogiri) != 0;
    std::shared_ptr<HaiObject> object;
    // The first guess is by position: the last object for a drawn tile discarded at once,
    // otherwise the pending index if it lies within the hand.
    if (tsumogiri) {
        object = m_hand.empty() ? nullptr : m_hand.back();
    } else if (m_pendingDiscardIndex >= 0
        && static_cast<std::size_t>(m_pendingDiscardIndex) < m_hand.size()) {
        object = m_hand[static_cast<std::size_t>(m_pendingDiscardIndex)];
    }
    const auto holds
        = [&record](const std::shared_ptr<HaiObject>& candidate) { return candidate->tile() == record.tile; };
    // A hidden guess is accepted, as it cannot contradict the record. A known tile other than the
    // recorded one is dropped for an exact match, and failing that for a random object that is not
    // the drawn one.
    if (!object || (object->tile() != nullptr && !object->tile()->isUnknown() && !holds(object))) {
        const auto found = std::find_if(m_hand.begin(), m_hand.end(), holds);
        if (found != m_hand.end()) {
            object = *found;
        } else {
            const std::int32_t index = randomHandIndex();
            // A hand of a single object gives that one.
            object = index >= 0 ? m_hand[static_cast<std::size_t>(index)]
                                : (m_hand.empty() ? nullptr : m_hand.front());
        }
    }
    if (!object) {
        return nullptr;
    }
    if (tsumogiri) {
        object->setColour(tsumogiriColour);
    }
    removeHandTile(object);
    return object;
}

void Player::placeDiscard(const tov::mj::DiscardRecord& record)
{
    const bool riichi = (record.flags & tov::mj::DiscardRecord::kRiichi) != 0;
    // Decided once a round, at the first discard. The division is whole: a wall of 92 for four
    // seats gives 23 and four rows, 91 gives 22 and three. With four rows, the local seat and the
    // one across start half a tile further back.
    if (m_riverRows == 0) {
        const std::shared_ptr<tov::mj::Game> held = game();
        const int seats = held ? held->seatCount() : 0;
        const int perSeat = seats > 0 ? held->wallCount() / seats : 0;
        if (perSeat > 22) {
            m_riverRows = 4;
            if ((relativeSeat() & 1) == 0) {
                m_riverCursor.z -= 0.5f * H;
            }
        } else {
            m_riverRows = 3;
        }
    }
    // Face up; a riichi declaration lies turned a quarter, as a meld's called tile does.
    const glm::mat4 rotation = rotationOf(meldLocator(0, riichi ? 0 : 1));
    glm::vec3 position = m_riverCursor;
    if (riichi) {
        // The cursor is the centre of an upright tile. A turned tile is H wide and W deep, so half
        // the difference on both axes keeps its left and near edges in line with the others.
        position += glm::vec3(0.5f * (H - W), 0.0f, 0.5f * (H - W));
    }
    // Advances before the object is looked up, so a discard without an object still leaves its
    // space in the row.
    m_riverCursor.x += riichi ? H : W;

    std::shared_ptr<HaiObject> object = takeDiscardTile(record);
    if (!object) {
        return;
    }
    // An object from a hidden hand gets its face here.
    object->setTile(orHidden(record.tile));
    object->moveTo(
        zek::math::ScaleLocator(seatMatrix() * glm::translate(glm::mat4(1.0f), position) * rotation));
    m_river.push_back(object);
    const std::size_t count = m_river.size();
    // With three rows the river wraps after 6 and 12 tiles; at 18 the limit of 12 is passed and
    // the last row runs on. Four rows wrap after 18 as well.
    if (count % 6 == 0 && count <= static_cast<std::size_t>(m_riverRows) * 6 - 6) {
        m_riverCursor.x = anchorA().x;
        m_riverCursor.z += H;
    }
    if (const std::shared_ptr<BattleSight> sight = getSight()) {
        // A later call copies this object into the caller's meld.
        sight->setLastDiscard(object);
    }
}

void Player::placeMeld(const std::shared_ptr<tov::mj::Mentsu>& meld)
{
    // The width of two upright tiles and a sideways one, taken before placing, so melds line up
    // leftwards from the anchor.
    m_meldCursor.x -= 2.0f * W + H;
    const std::shared_ptr<BattleSight> sight = getSight();
    // The layout offsets go to a copy; added to the cursor, they would pile up with each meld.
    glm::vec3 place = m_meldCursor;
    if (sight && battleLayout(sight->getContext().get()) == 2) {
        place += seatOffset() + (isLocal() ? layoutPointG : layoutPointF);
    }
    // The Mentsu constructor takes its tiles out of this hand, so m_hand is already shorter when
    // the meld joins the list.
    m_melds.push_back(
        std::make_shared<Mentsu>(*this, seatMatrix() * glm::translate(glm::mat4(1.0f), place), meld));
}

void Player::syncHandTiles()
{
    // m_handTiles mirrors m_hand index by index and must be rebuilt after any change of order,
    // content or face.
    m_handTiles.clear();
    for (const std::shared_ptr<HaiObject>& object : m_hand) {
        m_handTiles.push_back(object->tile());
    }
}

// --- what the battle shows

void Player::setFlag(std::uint32_t bit, bool on)
{
    // Atomic read-modify-write, so changing one bit cannot lose another bit set at the same moment
    // from another thread.
    if (on) {
        m_flags.fetch_or(bit);
    } else {
        m_flags.fetch_and(~bit);
    }
}

std::uint32_t Player::playerFlags() const
{
    // The rules seat owns the turn mark and the disconnection, so both bits are masked out of
    // m_flags and filled from there; a stored copy could go stale.
    std::uint32_t flags = m_flags.load() & ~(turnMarkFlag | disconnectedFlag);
    if (hasTurnMark()) {
        flags |= turnMarkFlag;
    }
    if (isDisconnected()) {
        flags |= disconnectedFlag;
    }
    return flags;
}

void Player::setTurnMark(bool on)
{
    TablePlayer::setTurnMark(on);
}

void Player::setDisconnected(bool on)
{
    // The base state changes first because the dimming and score refresh below read it.
    TablePlayer::setDisconnected(on);
    if (m_score) {
        m_score->updateLabels();
    }
    for (const std::shared_ptr<zek::cluster::ClusterObject>& view : portraitViews()) {
        applyDimming(view);
    }
    refreshScoreState();
}

void Player::refreshScoreState()
{
    if (!m_score) {
        return;
    }
    if (showsDisconnected()) {
        m_score->showDisconnectMark();
    } else {
        m_score->hideDisconnectMark();
    }
}

void Player::refreshScorePoints()
{
    if (m_score) {
        m_score->setTargets(extraPoints(0), finalPointDiffToLocal());
    }
}

void Player::setUserId(std::uint32_t id)
{
    TablePlayer::setUserId(id);
    if (m_score) {
        m_score->updateLabels();
        m_score->updateBadge();
    }
}

void Player::setAccountKind(std::string kind)
{
    TablePlayer::setAccountKind(std::move(kind));
    if (m_score) {
        m_score->updateLabels();
        m_score->updateBadge();
    }
}

void Player::setLevel(std::int32_t level)
{
    m_level = level;
    if (m_score) {
        m_score->updateBadge();
    }
}

bool Player::showsDisconnected() const
{
    // Without a client, or before its game has started, a disconnected seat is not shown as such.
    const std::shared_ptr<client::Client> held = client();
    return held && held->clientState() == tov::client::Client::kStateStarted
        && (playerFlags() & disconnectedFlag) != 0;
}

bool Player::matchesAccountKind(const std::string& kind) const
{
    const std::string& stored = accountKind();
    if (stored == kind) {
        return true;
    }
    // Asking for "user" also accepts masked and staff accounts. It does not work the other way:
    // asking for "masked" needs exactly that kind.
    return kind == "user" && (stored == "masked" || isStaff());
}

bool Player::keepNameColour(const glm::vec4& colour)
{
    // fetch_or returns the previous bits, so only the first call stores its colour; later ones get
    // false and change nothing.
    if ((m_flags.fetch_or(nameColourKept) & nameColourKept) != 0) {
        return false;
    }
    m_nameColour = colour;
    return true;
}

glm::vec4 Player::nameColour() const
{
    if ((playerFlags() & disconnectedFlag) == 0) {
        return m_nameColour;
    }
    // Halves the colour but keeps the alpha, so a disconnected player's name darkens without
    // turning transparent.
    return glm::vec4(glm::vec3(m_nameColour) * 0.5f, m_nameColour.a);
}

std::string Player::seatWindLabel() const
{
    if (seatWind() == nullptr) {
        return {};
    }
    return std::string(tileLabel(seatWind())) + "家";
}

void Player::setBlinkPhase(bool on)
{
    setFlag(blinkPhase, on);
}

bool Player::showsPointDiff() const
{
    return !isLocal() && (playerFlags() & blinkPhase) != 0;
}

namespace {

std::shared_ptr<Player> localOf(const Player& player)
{
    if (const std::shared_ptr<client::Client> held = player.client()) {
        // With a client its answer is final: an own player of another type gives null, without
        // trying the sight.
        return std::dynamic_pointer_cast<Player>(held->ownPlayer());
    }
    const std::shared_ptr<BattleSight> sight = player.getSight();
    return sight ? sight->getPlayer(sight->localSeat()) : nullptr;
}

} // namespace

bool Player::pointsReady() const
{
    if ((playerFlags() & pointsKnown) == 0) {
        return false;
    }
    if (isLocal()) {
        return true;
    }
    // The difference to the local player needs both scores, so another seat also waits for the
    // local one.
    const std::shared_ptr<Player> local = localOf(*this);
    return local && (local->playerFlags() & pointsKnown) != 0;
}

tov::Bignum Player::pointDiffToLocal() const
{
    const std::shared_ptr<Player> local = localOf(*this);
    // Positive when this seat is ahead: 30000 against a local 25000 gives 5000. Without a local
    // player it is 0, the same as a tie.
    return local ? points() - local->points() : tov::Bignum(0);
}

tov::Bignum Player::finalPointDiffToLocal() const
{
    const std::shared_ptr<Player> local = localOf(*this);
    if (!local) {
        return tov::Bignum(0);
    }
    // The cast lets this const method call extraPoints on itself; both sides use the same
    // argument, so the totals are comparable.
    return const_cast<Player*>(this)->extraPoints(0) - local->extraPoints(0);
}

void Player::playEffect(std::uint32_t id) const
{
    if (const std::shared_ptr<BattleSight> sight = getSight()) {
        sight->playEffect(id, 1.0f);
    }
}

} // namespace kren::battle
