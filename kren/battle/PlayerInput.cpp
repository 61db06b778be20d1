// The local seat's input over its hand: hover, click and upward drag to discard, the pick of call
// tiles and the call filter. Pointer positions follow the engine's viewport convention: pixels
// from the bottom-left corner, y growing upward, so an upward drag has a positive y change.

#include "engine/camera/OrthoCamera.h"
#include "engine/camera/PerspectiveCamera.h"
#include "engine/event/InputEvent.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Player.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/model/Behavior.h"
#include "tov/Command.h"
#include "tov/CommandId.h"
#include "tov/mj/Tile.h"

#include <algorithm>
#include <cmath>

namespace kren::battle {

namespace {

// Enlarges the tile's width, height, spacing and depth in table layout 2, so hitTest measures that
// layout's hand in the same proportions as the plain tile sizes.
constexpr float wideScale = 1.85f;

// The null check must come first, because isUnknown is called through the pointer.
bool isHidden(const tov::mj::Tile* tile)
{
    return tile == nullptr || tile->isUnknown();
}

// Where a tile object stands, or will stand once its move ends.
float destinationX(const HaiObject& object)
{
    // A tile still sliding is judged by where its move ends, so the gap before the last tile is
    // recognised while the animation runs.
    const std::shared_ptr<model::Behavior>& move = object.behavior();
    const zek::math::ScaleLocator& place = move ? move->to : object.locator();
    return place.getMatrix()[3].x;
}

// Kan is the one call whose command depends on the tiles sent: four tiles become an ankan and one
// tile a kakan, while any other count keeps the plain kan id. Other calls pass through with their
// id unchanged.
tov::Command callCommand(std::int32_t callId, const tov::mj::Tiles& tiles)
{
    std::int32_t id = callId;
    if (callId == tov::kCmdKan) {
        if (tiles.size() == 4) {
            id = tov::kCmdAnkan;
        } else if (tiles.size() == 1) {
            id = tov::kCmdKakan;
        }
    }
    tov::Command command(id);
    command.addArgString(tiles.toString());
    return command;
}

} // namespace

void Player::onInput(const std::shared_ptr<zek::event::Event>& event)
{
    const std::shared_ptr<BattleSight> sight = getSight();
    // This test precedes the cast, so outside a running hand an event of any type drops the hover
    // and the call filter.
    if (!sight || (sight->battleFlags() & BattleSight::handInProgressFlag) == 0) {
        setHover(-1);
        clearCallFilter();
        return;
    }
    const auto input = std::dynamic_pointer_cast<zek::event::InputEvent>(event);
    if (!input) {
        return;
    }
    const glm::ivec2 point(static_cast<int>(input->x), static_cast<int>(input->y));
    const bool left = (input->buttons & zek::event::InputEvent::Left) != 0;
    switch (input->type) {
    case zek::event::InputEvent::Down:
        // hitTest also sets m_hoverIndex, so the pressed index taken from it is a valid hand index
        // here. The press timer counts up to tell a click from a hold, while the hold timer counts
        // down from holdSeconds in update.
        if (left && hitTest(point)) {
            m_pressTimer = { 0.0, 1.0 };
            m_pressedIndex = m_hoverIndex;
            m_pressPoint = point;
            m_holdTimer = { holdSeconds, 1.0 };
        }
        break;
    case zek::event::InputEvent::Up:
        if (left) {
            // The lift is put down before hitTest runs, since hitTest may move m_hoverIndex to
            // another tile and this one could no longer be reached through it.
            if (m_hoverIndex >= 0 && static_cast<std::size_t>(m_hoverIndex) < m_hand.size()) {
                m_hand[static_cast<std::size_t>(m_hoverIndex)]->setLift(0.0f);
            }
            // A click needs the release on the pressed tile within 0.4 seconds. hitTest has to run
            // first because the comparison reads the hover index it refreshes; its false result
            // also rules out the case where both indices are -1.
            if (hitTest(point) && m_hoverIndex == m_pressedIndex
                && m_pressTimer.seconds / m_pressTimer.rate < holdSeconds) {
                selectTile();
            }
            m_pressTimer = { 0.0, 1.0 };
            m_pressedIndex = -1;
            m_pressPoint = point;
            // Zero seconds means idle: update counts down only a timer above zero, so a release
            // cancels a hold that has not fired yet.
            m_holdTimer = { 0.0, 1.0 };
        }
        break;
    case zek::event::InputEvent::Move:
        if (left) {
            dragTile(point);
        } else {
            hitTest(point);
        }
        break;
    default:
        break;
    }
}

// Turns a pointer position into a hand index and hovers it, returning whether a selectable tile
// was hit. The pointer is brought into the scene at the depth of the hand's first tile, and the
// distance from that tile is divided into tile-wide cells.
bool Player::hitTest(const glm::ivec2& point)
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    if (!scene || !scene->camera() || !context) {
        return setHover(-1);
    }
    glm::vec2 pointer(static_cast<float>(point.x), static_cast<float>(point.y));
    // With an offscreen camera the pointer has to pass through its view before the scene camera
    // can unproject it.
    if (const std::shared_ptr<zek::camera::OrthoCamera>& offscreen = context->offscreenCamera()) {
        const glm::vec4 mapped = offscreen->view() * glm::vec4(pointer, 0.0f, 1.0f);
        pointer = glm::vec2(mapped);
    }
    const bool wide = battleLayout(context.get()) == 2;
    glm::vec3 origin = anchorC() + seatOffset();
    if (wide) {
        origin += layoutPointE + glm::vec3(0.0f, tileDepth * wideScale, 0.0f);
    }
    const zek::camera::Camera& camera = *scene->camera();
    // Projecting the origin yields the depth that a 2D pointer lacks; unprojecting at that depth
    // gives a point comparable with the origin.
    const glm::vec3 projected = camera.project(origin);
    const glm::vec3 world = camera.unproject(glm::vec3(pointer, projected.z));
    const float x = world.x - origin.x;
    const float y = world.y - origin.y;
    const std::int32_t size = static_cast<std::int32_t>(m_hand.size());

    std::int32_t index = -1;
    if (wide) {
        const float w = tileWidth * wideScale;
        const float h = tileHeight * wideScale;
        const float gap = tileSpacing * wideScale;
        // Cells are centred on the tiles, hence the half width: x = 1.4w gives floor(1.9) = 1, and
        // x = 1.5w already gives 2.
        index = static_cast<std::int32_t>(std::floor((x + w / 2.0f) / w));
        if (size >= 2 && index == size - 1) {
            const float apart = destinationX(*m_hand[static_cast<std::size_t>(size - 1)])
                - destinationX(*m_hand[static_cast<std::size_t>(size - 2)]);
            // When the last tile stands apart, its cell is shifted right by the gap. A pointer
            // inside the gap then falls back to the tile before it, index 12 in a hand of 14.
            if (std::abs(apart) > gap * 0.5f + w) {
                index = static_cast<std::int32_t>(std::floor((x + w / 2.0f - gap) / w));
            }
        }
        // The shifted last tile reaches into the next cell, so a raw index of 14 in a hand of 14
        // still means tile 13.
        if (index == size) {
            index = size - 1;
        }
        // The upper limit is waived for the pressed tile; otherwise an upward drag would lose its
        // tile before the lift was complete.
        if (x + w / 2.0f < 0.0f || y < -0.375f * h || (index != m_pressedIndex && y > 0.375f * h)) {
            index = -1;
        }
    } else {
        const float h = tileHeight;
        // Outside layout 2 a cell is 2 units wide: x = 2.9 gives floor(1.95) = 1. Indices past the
        // end are turned down by setHover.
        index = static_cast<std::int32_t>(std::floor((x + 1.0f) / 2.0f));
        if (x + 1.0f < 0.0f || y < -0.5f * h || (index != m_pressedIndex && y > 0.5f * h)) {
            index = -1;
        }
    }
    return setHover(index);
}

// Moves the hover mark and returns whether a tile is hovered afterwards. An index outside the hand
// or on an unselectable tile becomes -1, and the old tile has lost its mark by then. Passing the
// current index leaves the marks untouched.
bool Player::setHover(std::int32_t index)
{
    const auto inside
        = [this](std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < m_hand.size(); };
    if (index != m_hoverIndex) {
        if (inside(m_hoverIndex)) {
            HaiObject& old = *m_hand[static_cast<std::size_t>(m_hoverIndex)];
            old.setMarks(old.marks() & ~HaiObject::hoverMark);
        }
        if (inside(index)) {
            HaiObject& next = *m_hand[static_cast<std::size_t>(index)];
            if ((next.marks() & HaiObject::unselectableMark) != 0) {
                index = -1;
            } else {
                next.setMarks(next.marks() | HaiObject::hoverMark);
            }
        } else {
            index = -1;
        }
        m_hoverIndex = index;
    }
    return inside(m_hoverIndex);
}

// Handles a move with the left button down. Under the discard prompt the pressed tile rises with
// the pointer and is selected at full lift; under any other prompt the press merely follows the
// hover.
void Player::dragTile(const glm::ivec2& point)
{
    const std::int32_t old = m_hoverIndex;
    const std::shared_ptr<client::Client> held = client();
    const std::int32_t prompt = held ? held->pendingPrompt().id() : tov::kCmdNull;

    hitTest(point);
    if (m_hoverIndex < 0 || static_cast<std::size_t>(m_hoverIndex) >= m_hand.size()) {
        m_hoverIndex = -1;
        m_holdTimer = { 0.0, 1.0 };
    }
    // Changing tiles stops the hold countdown without restarting it, so a hold marks a tile only
    // if the pointer stays on it from the press.
    if (m_hoverIndex != old) {
        m_holdTimer = { 0.0, 1.0 };
    }
    // Keeping the pressed index equal to the hover lets a quick release on a neighbouring tile
    // still count as a click there.
    if (prompt != tov::kCmdSutehaiPrompt) {
        m_pressedIndex = m_hoverIndex;
        m_pressPoint = point;
        return;
    }
    const std::shared_ptr<BattleSight> sight = getSight();
    const bool wide = sight && battleLayout(sight->getContext().get()) == 2;
    if (m_hoverIndex != -1 && m_hoverIndex == m_pressedIndex) {
        // Full lift takes 72 pixels in layout 2 and about 38.9 otherwise. A rise of 30 pixels thus
        // lifts by 0.42 or 0.77, and a downward drag counts as zero.
        const float threshold = dragPixels * (wide ? 1.0f : 0.5405405f);
        const float rise = static_cast<float>(std::max(0, point.y - m_pressPoint.y));
        const float lift = std::min(rise / threshold, 1.0f);
        m_hand[static_cast<std::size_t>(m_hoverIndex)]->setLift(lift);
        if (lift >= 1.0f) {
            selectTile();
            return;
        }
    }
    if (m_hoverIndex == old) {
        return;
    }
    // The press travels along the hand: sliding from pressed tile 4 to tile 5 makes 5 the pressed
    // one, and leaving the hand from the pressed tile drops the press.
    if (m_pressedIndex == old) {
        m_pressedIndex = m_hoverIndex;
    } else if (m_hoverIndex == -1) {
        // Leaving the hand upward from a tile throws that tile.
        if (point.y - m_pressPoint.y > 0 && old != -1) {
            // hitTest has just set the hover to -1, and selectTile acts on the hovered tile, so
            // the old one must be hovered again first.
            setHover(old);
            selectTile();
            return;
        }
        m_pressedIndex = -1;
    } else {
        m_pressedIndex = m_hoverIndex;
    }
    // Restarting from here makes the rise on the new tile begin at zero instead of inheriting the
    // height already dragged.
    m_pressPoint = point;
}

// Acts on the hovered tile, for clicks and drags alike. An open pick takes precedence and toggles
// the tile; without one, the tile is discarded, but only while the client's pending prompt asks
// for a discard.
void Player::selectTile()
{
    if (m_hoverIndex < 0 || static_cast<std::size_t>(m_hoverIndex) >= m_hand.size()) {
        return;
    }
    m_pressTimer = { 0.0, 1.0 };
    m_pressedIndex = -1;
    m_holdTimer = { 0.0, 1.0 };
    const std::shared_ptr<HaiObject> object = m_hand[static_cast<std::size_t>(m_hoverIndex)];
    if (m_callSelection) {
        m_callSelection->toggleTile(m_hoverIndex, object);
        return;
    }
    const std::shared_ptr<client::Client> held = client();
    if (!held || held->pendingPrompt().id() != tov::kCmdSutehaiPrompt) {
        return;
    }
    // Clearing the whole hand first leaves the chosen mark on just the tile being sent.
    for (const std::shared_ptr<HaiObject>& tile : m_hand) {
        tile->setMarks(tile->marks() & ~HaiObject::chosenMark);
    }
    object->setMarks(object->marks() | HaiObject::chosenMark);
    sendDiscard(m_hoverIndex);
}

// Matches by pointer, so another tile of the same kind does not count. An unselectable tile is
// refused by setHover and nothing is selected.
void Player::selectTileByTile(const tov::mj::Tile* tile)
{
    const auto found = std::find_if(m_hand.begin(), m_hand.end(),
        [tile](const std::shared_ptr<HaiObject>& object) { return object->tile() == tile; });
    if (found == m_hand.end()) {
        setHover(-1);
        return;
    }
    if (setHover(static_cast<std::int32_t>(found - m_hand.begin()))) {
        selectTile();
    }
}

void Player::sendDiscard(std::int32_t index)
{
    const std::shared_ptr<client::Client> held = client();
    if (!held || index < 0 || static_cast<std::size_t>(index) >= m_hand.size()) {
        return;
    }
    const tov::mj::Tile* tile = m_hand[static_cast<std::size_t>(index)]->tile();
    if (isHidden(tile)) {
        return; // the server would refuse a discard it cannot read
    }
    tov::Command command(tov::kCmdSutehai);
    command.addArgString(std::string(tile->text()));
    // The last hand position holds the drawn tile, so index 13 of 14 is sent as tsumogiri.
    if (static_cast<std::size_t>(index) + 1 == m_hand.size()) {
        command.addNameArg(tov::kCmdTsumogiri);
    }
    const std::shared_ptr<BattleSight> sight = getSight();
    if (sight && sight->isRiichiToggleOn()) {
        command.addNameArg(tov::kCmdRichi);
    }
    held->sendCommand(command);
    m_pendingDiscardIndex = index;
}

// Returns true only when a pick was opened and the player still has to choose; false means there
// was nothing to call with or the single candidate was handled at once.
bool Player::beginCall(std::int32_t callId, const std::vector<tov::mj::Tiles>& candidates)
{
    // The old pick must go before the new one is built. If the assignment below replaced it, its
    // destructor would run after the new constructor and wipe the marks just set. The reset range
    // is also what the loop at the end starts from.
    cancelCall();
    if (candidates.empty()) {
        return false; // nothing to call with
    }
    // A discard pick is opened even for a single candidate, so the player still confirms the tile
    // by hand.
    if (callId != tov::kCmdSutehai && candidates.size() == 1) {
        if (const std::shared_ptr<client::Client> held = client()) {
            held->sendCommand(callCommand(callId, candidates.front()));
        }
        return false;
    }
    m_callSelection = std::make_unique<CallSelection>(*this, callId, candidates);
    if (callId == tov::kCmdChi) {
        m_callSelection->setFlags(m_callSelection->flags() | CallSelection::chiFlag);
        m_callSelection->updateMarks();
    }
    // The range spans the first to the last offered tile: offers at 3, 5 and 8 give { 3, 8 },
    // including tiles in between that are not offered.
    for (std::size_t i = 0; i < m_hand.size(); ++i) {
        const tov::mj::Tile* tile = m_hand[i]->tile();
        const bool offered = std::any_of(candidates.begin(), candidates.end(),
            [tile](const tov::mj::Tiles& candidate) { return candidate.containsExact(tile); });
        if (offered) {
            if (m_candidateRange.first < 0) {
                m_candidateRange.first = static_cast<std::int32_t>(i);
            }
            m_candidateRange.second = static_cast<std::int32_t>(i);
        }
    }
    return true;
}

void Player::sendCall(std::int32_t callId, const tov::mj::Tiles& tiles, std::int32_t index)
{
    // A discard pick ends in a discard by hand position, so the tiles are ignored; the other calls
    // ignore the index.
    if (callId == tov::kCmdSutehai) {
        sendDiscard(index);
        return;
    }
    if (const std::shared_ptr<client::Client> held = client()) {
        held->sendCommand(callCommand(callId, tiles));
    }
}

void Player::cancelCall()
{
    // Destroying the pick also strips its marks from the hand.
    m_callSelection.reset();
    m_candidateRange = { -1, -1 };
}

// An empty filter lets every call through. Otherwise one marked kind in one candidate set of an
// allowed call type is enough.
bool Player::callUsesFilter(const tov::mj::Tile* tile, bool pon, bool chi, bool kan) const
{
    if (m_callFilter.empty()) {
        return true;
    }
    const auto holdsMarked = [this](const tov::mj::TilesList& sets) {
        for (const tov::mj::Tiles& set : sets) {
            for (const tov::mj::Tile* member : set) {
                for (const tov::mj::Tile* marked : m_callFilter) {
                    if (marked->sameKind(member)) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    return (pon && holdsMarked(ponCandidates(tile))) || (chi && holdsMarked(chiCandidates(tile)))
        || (kan && holdsMarked(kanCandidates(tile)));
}

void Player::update(double frameSeconds)
{
    m_pressTimer.seconds += m_pressTimer.rate * frameSeconds;
    for (const std::shared_ptr<HaiObject>& object : m_hand) {
        if ((object->marks() & HaiObject::hoverMark) == 0) {
            object->setLift(0.0f);
        }
    }
    bool done = false;
    if (m_holdTimer.seconds > 0.0) {
        m_holdTimer.seconds -= m_holdTimer.rate * frameSeconds;
        // The timer is reset in the frame it runs out, so one press reports its hold once.
        if (m_holdTimer.seconds <= 0.0) {
            m_holdTimer = { 0.0, 1.0 };
            done = true;
        }
    }
    callFilterStep(done);
    fetchStep(frameSeconds);
    pulseStep(frameSeconds);
}

// Toggles the hovered tile's kind when a hold has completed, then brings the filter and the tile
// marks in line with the hand. m_lastMarked is cleared first, so it names a tile only until the
// next step.
void Player::callFilterStep(bool done)
{
    m_lastMarked = nullptr;
    const std::size_t before = m_callFilter.size();
    const std::shared_ptr<BattleSight> sight = getSight();
    if (!sight || !sight->isOrdinaryMode()) {
        return;
    }
    bool removed = false;
    if (done && m_hoverIndex >= 0 && static_cast<std::size_t>(m_hoverIndex) < m_hand.size()) {
        const tov::mj::Tile* tile = m_hand[static_cast<std::size_t>(m_hoverIndex)]->tile();
        if (!isHidden(tile)) {
            const auto found = std::find_if(m_callFilter.begin(), m_callFilter.end(),
                [tile](const tov::mj::Tile* marked) { return marked->sameKind(tile); });
            if (found == m_callFilter.end()) {
                // Inserting at the upper bound keeps the tile order, and the search above keeps
                // one entry per kind.
                m_callFilter.insert(
                    std::upper_bound(m_callFilter.begin(), m_callFilter.end(), tile, tov::mj::TileOrder {}),
                    tile);
                m_lastMarked = tile;
            } else {
                m_callFilter.erase(found);
                removed = true;
            }
        }
    }
    // Going from no marks to one, or from one to none, plays nothing here; one to two plays
    // markSound and two to one unmarkSound.
    if (m_lastMarked != nullptr && before != 0) {
        playEffect(markSound);
    } else if (removed && !m_callFilter.empty()) {
        playEffect(unmarkSound);
    }
    // Kinds that have left the hand are dropped after the sound choice, so this pruning is silent.
    std::erase_if(m_callFilter, [this](const tov::mj::Tile* marked) {
        return std::none_of(m_hand.begin(), m_hand.end(),
            [marked](const std::shared_ptr<HaiObject>& object) { return marked->sameKind(object->tile()); });
    });
    for (const std::shared_ptr<HaiObject>& object : m_hand) {
        const tov::mj::Tile* tile = object->tile();
        object->setMarked(std::any_of(m_callFilter.begin(), m_callFilter.end(),
            [tile](const tov::mj::Tile* marked) { return marked->sameKind(tile); }));
    }
}

// --- the pick

CallSelection::CallSelection(Player& player, std::int32_t callId, std::vector<tov::mj::Tiles> candidates)
    : m_player(player)
    , m_callId(callId)
    , m_candidates(std::move(candidates))
    , m_remaining(m_candidates)
{
    // Bars the tiles found in no candidate from the start. m_remaining is copied from the member,
    // since the parameter has been moved from by then.
    updateMarks();
}

// Walks the player's hand, which must still exist; Player declares m_callSelection after m_hand,
// so the pick is destroyed first.
CallSelection::~CallSelection()
{
    for (const std::shared_ptr<HaiObject>& object : m_player.m_hand) {
        object->setMarks(
            object->marks() & ~(HaiObject::pickedMark | HaiObject::tiltedMark | HaiObject::unselectableMark));
        object->setMarked(false);
    }
}

// Adds or takes back a tile, then narrows the candidates to those containing all picked tiles.
// With candidates 34, 46 and 67, picking 4 leaves two, and adding 6 leaves only 46, which is sent.
void CallSelection::toggleTile(std::int32_t index, const std::shared_ptr<HaiObject>& object)
{
    if (!object) {
        return;
    }
    if ((object->marks() & HaiObject::pickedMark) != 0) {
        object->setMarks(object->marks() & ~(HaiObject::pickedMark | HaiObject::tiltedMark));
        object->setMarked(false);
        std::erase(m_picked, object);
    } else {
        std::uint32_t marks = object->marks() | HaiObject::pickedMark;
        if ((m_flags & chiFlag) != 0 && m_picked.size() < 3) {
            marks |= HaiObject::tiltedMark;
        }
        object->setMarks(marks);
        m_picked.push_back(object);
    }
    if (m_picked.empty()) {
        m_remaining = m_candidates;
    } else {
        tov::mj::Tiles picked;
        for (const std::shared_ptr<HaiObject>& chosen : m_picked) {
            picked.add(chosen->tile());
        }
        picked = picked.uniqueExact();
        // Filtering starts from all candidates, not from the previous remainder, so taking a tile
        // back widens the choice again.
        m_remaining.clear();
        for (const tov::mj::Tiles& candidate : m_candidates) {
            if (candidate.containsAll(picked, true)) {
                m_remaining.push_back(candidate);
            }
        }
    }
    // A single remaining candidate is sent at once, even if not all its tiles were picked: in the
    // example above, 3 alone settles on 34.
    if (m_remaining.size() == 1) {
        // Copied: sending may lead the owner to drop this pick.
        const tov::mj::Tiles chosen = m_remaining.front();
        m_player.sendCall(m_callId, chosen, index);
        // Nothing of this object may be used after the call, as the pick may already be destroyed.
        return;
    }
    updateMarks();
}

// Makes selectable just the tiles that occur in a remaining candidate. Picked tiles are in each of
// those, so they stay selectable and can be taken back.
void CallSelection::updateMarks()
{
    tov::mj::Tiles offered;
    for (const tov::mj::Tiles& candidate : m_remaining) {
        offered.append(candidate);
    }
    offered = offered.uniqueExact();
    const bool chi = (m_flags & chiFlag) != 0;
    for (const std::shared_ptr<HaiObject>& object : m_player.m_hand) {
        std::uint32_t marks = object->marks();
        if (offered.containsExact(object->tile())) {
            marks &= ~HaiObject::unselectableMark;
        } else {
            marks |= HaiObject::unselectableMark;
        }
        // In a chi pick, further tiles of a picked kind are barred too; the picked tile itself is
        // exempt so that it can be toggled off.
        if (chi && (marks & (HaiObject::unselectableMark | HaiObject::pickedMark)) == 0) {
            const tov::mj::Tile* tile = object->tile();
            const bool kindPicked = std::any_of(m_picked.begin(), m_picked.end(),
                [tile](const std::shared_ptr<HaiObject>& chosen) { return chosen->tile()->sameKind(tile); });
            if (kindPicked) {
                marks |= HaiObject::unselectableMark;
            }
        }
        object->setMarks(marks);
    }
}

} // namespace kren::battle
