/*
 * Drives the objects of one player's plate, which the constructor looks up by id once; an object
 * that was not found stays null and the methods skip it. Each frame onUpdate runs update, which
 * settles the two flags and the target numbers, moves the shown numbers toward the targets and
 * calls redraw only when something changed. The player is held weakly: once it is gone, labels and
 * badge stay as they are and the numbers run on to their last targets.
 */
#include "kren/battle/Score.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelNode.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "engine/render/Renderable.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/Player.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "tov/mj/Tile.h"

#include <array>

namespace kren::battle {

namespace {

constexpr std::uint32_t nameObjectId = 1182535362;
constexpr std::uint32_t levelIconId = 1033221378;
constexpr std::uint32_t pointsObjectId = 282757685;
constexpr std::uint32_t windMarkId = 961815610;
constexpr std::uint32_t disconnectMarkId = 85938442;
constexpr std::uint32_t levelIconNode = 203289796;
constexpr std::uint32_t windSheetMesh = 989644321;

constexpr std::uint32_t clipAppear = 1351305769;
constexpr std::uint32_t clipShown = 1148962257;
constexpr std::uint32_t clipDisappear = 1373494894;
constexpr std::uint32_t clipGone = 1019657199;

// Pairs an account kind with the text mesh that carries the name in that kind's style;
// updateLabels shows the matching mesh and blanks the rest.
struct KindLabel {
    const char* kind;
    std::uint32_t meshId;
};
constexpr std::array<KindLabel, 4> kindLabels { {
    { "user", 724200304 },
    { "member", 1269866058 },
    { "guest", 1939123072 },
    { "pro", 188302287 },
} };

void suppress(const Score::Object& object, bool value)
{
    if (object) {
        static_cast<zek::render::Renderable&>(*object).setHidden(value);
    }
}

// A null object reports false here, so callers test for null before they act on the answer.
bool isSuppressed(const Score::Object& object)
{
    return object && (object->flags() & zek::render::Renderable::hiddenFlag) != 0;
}

Score::Object find(const std::shared_ptr<zek::level::LevelNode>& plate, std::uint32_t id)
{
    return plate ? plate->findObject(id) : nullptr;
}

} // namespace

// The lookups read the member m_plate, since the parameter has been moved from by then; this
// relies on m_plate being declared before the objects in the class. With m_flags still 0, redraw
// hides the points and all three difference elements until update activates the plate.
Score::Score(const std::shared_ptr<Player>& player, std::shared_ptr<zek::level::LevelNode> plate)
    : framework::Component(
        player ? std::weak_ptr<sight::Sight>(player->getSight()) : std::weak_ptr<sight::Sight>())
    , m_player(player)
    , m_plate(std::move(plate))
    , m_nameObject(find(m_plate, nameObjectId))
    , m_levelIcon(find(m_plate, levelIconId))
    , m_pointsObject(find(m_plate, pointsObjectId))
    , m_windMark(find(m_plate, windMarkId))
    , m_disconnectMark(find(m_plate, disconnectMarkId))
{
    updateLabels();
    updateBadge();
    redraw();
    hideDisconnectMark();
}

Score::~Score() = default;

void Score::updateLabels()
{
    const std::shared_ptr<Player> player = m_player.lock();
    if (!player || !m_nameObject) {
        return;
    }
    for (const KindLabel& label : kindLabels) {
        const auto mesh = m_nameObject->findTextMeshObject(label.meshId);
        if (!mesh) {
            continue;
        }
        if (player->matchesAccountKind(label.kind)) {
            mesh->setHidden(false);
            mesh->setText(text::htmlEscape(player->name()));
            // The mesh's own colour goes to the player before setColor replaces it; the other way
            // round it would be lost.
            player->keepNameColour(mesh->color());
            mesh->setColor(player->nameColour());
        } else {
            mesh->setHidden(true);
            mesh->setText("");
        }
    }
}

void Score::updateBadge()
{
    const std::shared_ptr<Player> player = m_player.lock();
    if (!player || !m_levelIcon) {
        return;
    }
    // The result tells whether there is an icon to show; without one the whole object is hidden.
    const bool shown = cluster::setPlayerLevelIcon(
        m_levelIcon.get(), levelIconNode, player->accountKind(), player->level(), false);
    suppress(m_levelIcon, !shown);
}

// Shows the wind of an honor tile numbered 1 to 4. A null tile, another tile or a missing mesh
// hides the mark instead.
void Score::setWindMark(const tov::mj::Tile* tile)
{
    if (!m_windMark) {
        return;
    }
    const auto mesh = m_windMark->findMeshObject(windSheetMesh, 0);
    if (tile == nullptr || !tile->isHonor() || tile->number() < 1 || tile->number() > 4 || !mesh) {
        suppress(m_windMark, true);
        return;
    }
    // The sheet is two cells wide and two high, numbered row by row: tile 3 is cell 2, with offset
    // (0, 0.5), and tile 4 is cell 3, with offset (0.5, 0.5).
    const std::int32_t cell = tile->number() - 1;
    mesh->setUvOffset(static_cast<float>(cell % 2) * 0.5f, static_cast<float>(cell / 2) * 0.5f);
    suppress(m_windMark, false);
}

// Can be called repeatedly: a mark that is already appearing or shown is left alone, so its
// animation does not start over. Only a hidden, gone or disappearing mark plays the appear clip.
void Score::showDisconnectMark()
{
    if (!m_disconnectMark) {
        return;
    }
    if (isSuppressed(m_disconnectMark)) {
        suppress(m_disconnectMark, false);
        m_disconnectMark->playAnimation(clipAppear);
        return;
    }
    const std::uint32_t current = m_disconnectMark->currentAnimationId();
    if (current == clipGone || current == clipDisappear) {
        m_disconnectMark->playAnimation(clipAppear);
    }
}

// Hiding takes more than one call. The first starts the disappear clip, calls during that clip do
// nothing, and a call that finds clipGone current hides the object itself.
void Score::hideDisconnectMark()
{
    if (!m_disconnectMark || isSuppressed(m_disconnectMark)) {
        return;
    }
    const std::uint32_t current = m_disconnectMark->currentAnimationId();
    if (current == clipGone) {
        suppress(m_disconnectMark, true);
    } else if (current == clipShown || current == clipAppear) {
        m_disconnectMark->playAnimation(clipDisappear);
    }
}

// These targets last only while the sight holds the scores; in any other frame update overwrites
// them with the player's own values once the plate is active.
void Score::setTargets(const tov::Bignum& points, const tov::Bignum& diff)
{
    m_targetPoints = points;
    m_targetDiff = diff;
}

void Score::onUpdate(std::shared_ptr<zek::framework::Context>)
{
    update();
}

void Score::update()
{
    const std::shared_ptr<Player> player = m_player.lock();
    const std::shared_ptr<BattleSight> sight = player ? player->getSight() : nullptr;
    const bool held = sight && sight->holdsScores();
    bool changed = false;

    // Activation waits until both this player and the local one are set up, because the difference
    // needs both. Shown and target values start equal, so the first numbers appear at once instead
    // of running up from zero. Nothing here clears the flag again.
    if ((m_flags & activeFlag) == 0 && sight && !held && player->isSetUpForHand()) {
        const std::shared_ptr<Player> local = sight->getPlayer(sight->localSeat());
        if (local && local->isSetUpForHand()) {
            m_flags |= activeFlag;
            m_targetPoints = m_shownPoints = player->points();
            m_targetDiff = m_shownDiff = player->pointDiffToLocal();
            changed = true;
        }
    }
    if (player) {
        const std::uint32_t diffBit = player->showsPointDiff() ? diffFlag : 0;
        // Only a flip of the mode counts as a change, which spares a redraw in frames where it
        // stays the same.
        if ((m_flags & diffFlag) != diffBit) {
            m_flags = (m_flags & ~diffFlag) | diffBit;
            changed = true;
        }
    }
    if ((m_flags & activeFlag) != 0) {
        if (player && !held) {
            m_targetPoints = player->points();
            m_targetDiff = player->pointDiffToLocal();
        }
        // approach stands on the left of || so that it runs even when changed is already true;
        // swapped, the numbers would skip that frame's move.
        changed = approach(m_shownPoints, m_targetPoints) || changed;
        changed = approach(m_shownDiff, m_targetDiff) || changed;
    }
    if (changed) {
        redraw();
    }
}

bool Score::approach(tov::Bignum& shown, const tov::Bignum& target)
{
    if (shown == target) {
        return false;
    }
    // From 0 to 25000 the step is 5000 and the shown value becomes 30000; then come 24000 and
    // 25200, and the next step, -40, is below 100 in size, so it lands on 25000.
    const tov::Bignum step = (target - shown) / tov::Bignum(5);
    if (step.abs() < tov::Bignum(100)) {
        shown = target;
    } else {
        shown = target + step;
    }
    return true;
}

// The index selects from Score::diffElements, so the two must keep the same order: zero, positive,
// negative.
std::pair<std::string, std::size_t> Score::diffSign(const tov::Bignum& diff)
{
    if (diff > tov::Bignum()) {
        return { "+", 1 };
    }
    if (diff.isNegative()) {
        return { "", 2 };
    }
    return { "±", 0 };
}

// Points and difference are never visible together. With both flags set and a difference of -3000,
// the points are hidden and only diffElements[2] is shown; while the plate is inactive all four
// elements are hidden.
void Score::redraw()
{
    if (!m_pointsObject) {
        return;
    }
    const bool active = (m_flags & activeFlag) != 0;
    const bool diffMode = (m_flags & diffFlag) != 0;
    const auto [prefix, index] = diffSign(m_shownDiff);
    m_pointsObject->setHidden(pointsElement, !(active && !diffMode));
    m_pointsObject->setText(text::formatLargeNumber(m_shownPoints), pointsElement);
    for (std::size_t i = 0; i < 3; ++i) {
        if (i == index && active && diffMode) {
            m_pointsObject->setHidden(diffElements[i], false);
            m_pointsObject->setText(prefix + text::formatLargeNumber(m_shownDiff), diffElements[i]);
        } else {
            m_pointsObject->setHidden(diffElements[i], true);
            m_pointsObject->setText("", diffElements[i]);
        }
    }
}

} // namespace kren::battle
