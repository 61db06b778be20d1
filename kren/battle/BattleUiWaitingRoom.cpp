// BattleUi's waiting room: the start and leave buttons, the offer badge, the players-missing and idle
// notices, the creator line and the tips, and what the game's start does to them.

#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/CameraPanel.h"
#include "kren/framework/Context.h"
#include "kren/text/Markup.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/TextMeshObject.h"

#include <algorithm>
#include <array>
#include <string>

namespace kren::battle {

namespace {

constexpr std::uint32_t startButtonId = 1790346896;
constexpr std::uint32_t leaveButtonId = 870354525;
constexpr std::uint32_t offerBadgeId = 1799934613;
constexpr std::uint32_t noticeId = 356804190;
constexpr std::uint32_t creatorInfoId = 1422642569;
constexpr std::uint32_t tipLineId = 2070855126;
constexpr std::uint32_t tipTextMesh = 1117125681;
// showNextTip walks these in order and wraps by size(), so the order here is the order of display.
constexpr std::array<std::uint32_t, 10> tipTexts { 199739949, 2095119035, 1709812481, 317627287, 210374196,
    2072854178, 1652846360, 360931214, 87835167, 1916498569 };
constexpr std::uint32_t clipRose = 1291004439;
constexpr std::uint32_t clipFell = 77652223;
constexpr std::uint32_t clipBadgeAtStart = 1758167110;
constexpr std::uint32_t clipNoticeHeld = 956329258;
constexpr std::uint32_t clipNoticeIdle = 1133244084;
constexpr std::uint32_t gameStartGroup = 997474632;
constexpr std::uint32_t cameraSwitch = 225456331;

// Creates the object and copies the world matrix of the level node with the same id onto it.
// Without such a node the object keeps the matrix it was created with. The result is null when
// there is no manager or the creation fails, so callers test it before use.
BattleUi::Object placedObject(BattleUi& level, std::uint32_t id)
{
    const auto manager = level.getClusterManager();
    BattleUi::Object made = manager ? manager->createObject(id) : nullptr;
    if (made) {
        if (const auto place = level.findNode(0, id)) {
            made->locator().setMatrix(place->worldMatrix());
        }
    }
    return made;
}

// Dereferences the object without a test, so callers must rule out null first.
bool clipIn(const BattleUi::Object& object, std::initializer_list<std::uint32_t> clips)
{
    return std::find(clips.begin(), clips.end(), object->currentAnimationId()) != clips.end();
}

// A notice counts as showing only when it is visible, lacks the hidden flag and has a clip other
// than 0. The visible flag alone is not enough.
bool isShowing(const BattleUi::Object& object)
{
    return object->isVisible() && (object->flags() & zek::render::Renderable::hiddenFlag) == 0
        && object->currentAnimationId() != 0;
}

} // namespace

// ---------------------------------------------------------------- waiting room

void BattleUi::buildWaitingElements()
{
    // The host may be null. Each condition below then falls back to false, which leaves a start
    // button with its appear clip and no badge or leave button.
    BattleUiHost* services = host();
    const bool isPrivate = services != nullptr && services->isPrivateGame();
    m_startButton = placedObject(*this, startButtonId);
    if (m_startButton) {
        m_startButton->setText(getText(1417415462), 0);
        m_startButton->playAnimation(clipAppear);
        const bool openToAll
            = services != nullptr && (services->lacksMilestoneAchievement() || services->areaOpensStart());
        const std::uint32_t restoring = 0x40 | 0x200;
        // Both bits are needed for the third case: client flags of 0x40 alone give 0x40 under the
        // mask, not 0x240, and do not count.
        if (openToAll || isPrivate
            || (services != nullptr && (services->clientFlags() & restoring) == restoring)) {
            // Replaces the appear clip started above, so in these cases the button goes directly
            // to its shown state.
            m_startButton->playAnimation(clipShown);
        }
        if (openToAll) {
            if (const Object notice = object(noticeId)) {
                notice->setVisible(false);
            }
            m_startButton->setText(getText(1649513865), 0);
        }
    }
    if (services != nullptr && services->isOfferAllowed()) {
        m_offerBadge = placedObject(*this, offerBadgeId);
        if (m_offerBadge) {
            m_offerBadge->setText("", 0);
            m_offerBadge->setVisible(true);
            // Starting in clipGone matters: updateOfferBadge plays the appear clip for a first
            // offer only when it finds the badge in that clip.
            m_offerBadge->playAnimation(clipGone);
        }
    }
    if (isPrivate) {
        m_leaveButton = placedObject(*this, leaveButtonId);
        if (m_leaveButton) {
            m_leaveButton->setText(getText(1219384535), 1041255553);
            m_leaveButton->setText(getText(1788316103), 1858419339);
            m_leaveButton->playAnimation(clipShown);
            m_leaveButton->setVisible(true);
        }
    }
    for (const std::uint32_t id : { creatorInfoId, tipLineId }) {
        if (const Object hidden = object(id)) {
            hidden->setVisible(false);
        }
    }
}

// Can be called repeatedly, since a notice that is already appearing or held does not have its
// clip restarted. The text is filled in afterwards because updatePlayersMissing skips a notice
// whose clip is 0.
void BattleUi::showPlayersMissing()
{
    if (const Object notice = object(noticeId)) {
        if (!clipIn(notice, { clipAppear, clipNoticeHeld })) {
            notice->playAnimation(clipAppear);
        }
    }
    updatePlayersMissing();
}

void BattleUi::updatePlayersMissing()
{
    const Object notice = object(noticeId);
    BattleUiHost* services = host();
    if (!notice || services == nullptr || !isShowing(notice)) {
        return;
    }
    if (const auto players = services->configuredPlayers()) {
        // At least one seat is taken as filled, so with 4 configured players both 0 and 1 seated
        // give 3 missing, and 3 seated give 1.
        const std::int32_t missing = *players - std::max(services->seatedPlayers(), 1);
        notice->setText(text::formatPlaceholders(getText(948203325), { std::to_string(missing) }), 0);
    }
}

// Borrows the same notice object as the players-missing text: showPlayersMissing starts the clip
// and writes its text, then the countdown text replaces it.
void BattleUi::showIdleCountdown(std::int32_t seconds)
{
    showPlayersMissing();
    const Object notice = object(noticeId);
    if (!notice) {
        return;
    }
    // Has to come before the isShowing test, which would otherwise reject a notice that
    // buildWaitingElements made invisible.
    notice->setVisible(true);
    BattleUiHost* services = host();
    if (services != nullptr && isShowing(notice) && services->configuredPlayers()) {
        notice->setText(text::formatPlaceholders(getText(244637969), { std::to_string(seconds) }), 0);
    }
}

// Sends the shared notice away whichever of its two texts it carries. A notice already leaving or
// in clipNoticeIdle is left as it is.
void BattleUi::hideIdleCountdown()
{
    if (const Object notice = object(noticeId)) {
        if (!clipIn(notice, { clipDisappear, clipNoticeIdle })) {
            notice->playAnimation(clipDisappear);
        }
    }
}

void BattleUi::onGameStart()
{
    for (Object* button : { &m_startButton, &m_leaveButton }) {
        // A button with no clip, or one already leaving or pressed, keeps its state, so a pressed
        // button finishes its own clip. The member is emptied in either case.
        if (*button && !clipIn(*button, { 0, clipDisappear, clipPressed })) {
            (*button)->playAnimation(clipDisappear);
        }
        button->reset();
    }
    if (m_offerBadge) {
        if (clipIn(m_offerBadge, { clipAppear, clipShown, clipRose, clipFell })) {
            // A badge in view leaves, while one still in clipGone plays a clip of its own for the
            // start.
            m_offerBadge->playAnimation(clipDisappear);
        } else if (m_offerBadge->currentAnimationId() == clipGone) {
            m_offerBadge->playAnimation(clipBadgeAtStart);
        }
        // Must be stored before the reset below. It is a non-owning reference, so updateOfferBadge
        // can follow the badge for as long as something else keeps it alive.
        m_offerBadgeAfterStart = m_offerBadge;
        m_offerBadge.reset();
    }
    hideIdleCountdown();
    hideCreatorInfo();
    stopTips();
    if (const auto group = findGroup(gameStartGroup)) {
        group->open();
    }
    if (m_cameraPanel) {
        // Stops later openings from showing the title. A title already on screen is taken down by
        // the close that follows.
        m_cameraPanel->setTitleAllowed(false);
        m_cameraPanel->closeIfOpen();
    }
    for (const Object& element : { m_cameraLabel, m_cameraFrame }) {
        if (element) {
            element->setVisible(false);
        }
    }
    if (const Object toggleSwitch = object(cameraSwitch)) {
        if (clipIn(toggleSwitch, { 442991425, 2036986750 })) {
            // The frame follows the switch: it plays this clip only when the switch was in one of
            // the two clips tested above.
            toggleSwitch->playAnimation(1348364264);
            if (m_cameraFrame) {
                m_cameraFrame->playAnimation(1348364264);
            }
        }
    }
    if (const auto context = getContext()) {
        m_lastBlink = context->steadyNanoseconds();
    }
}

// Takes down the prompt's buttons, countdown and tip along with the waiting room's notice, tips
// and two buttons. The offer badge is not touched here.
void BattleUi::onAbortAccepted()
{
    hideButtons();
    removeCountDown();
    hideTip();
    hideIdleCountdown();
    stopTips();
    for (Object* button : { &m_leaveButton, &m_startButton }) {
        if (*button && !clipIn(*button, { clipGone, clipDisappear, clipPressed })) {
            (*button)->playAnimation(clipDisappear);
        }
        button->reset();
    }
}

// Works on the waiting room's badge while that is held, and after onGameStart on the badge that is
// on its way out.
void BattleUi::updateOfferBadge()
{
    Object badge = m_offerBadge;
    const bool afterStart = !badge;
    if (afterStart) {
        badge = m_offerBadgeAfterStart.lock();
        if (!badge) {
            return;
        }
        // The badge has finished leaving, so the reference is dropped and later calls return
        // early.
        if (clipIn(badge, { clipGone, 0 })) {
            m_offerBadgeAfterStart.reset();
            return;
        }
    }
    BattleUiHost* services = host();
    const std::int32_t count = services != nullptr ? services->receivedOfferCount() : 0;
    // Text and clips change only with the count, so calling this every frame does not restart a
    // clip.
    if (count == m_lastOfferCount) {
        return;
    }
    // Compared before the stored count is overwritten. Going from 2 to 3 plays clipRose, from 3 to
    // 2 clipFell, and from 2 to 0 the badge disappears.
    const bool rose = count > m_lastOfferCount;
    m_lastOfferCount = count;
    badge->setText(text::formatPlaceholders(getText(1583227994), { std::to_string(count) }), 0);
    // Once the game has started, a change in either direction only sends the badge away.
    if (afterStart) {
        if (badge->currentAnimationId() != clipDisappear) {
            badge->playAnimation(clipDisappear);
        }
    } else if (count > 0) {
        // A badge still in clipAppear matches neither branch, so it finishes appearing and just
        // its text changes.
        if (badge->currentAnimationId() == clipGone) {
            badge->playAnimation(clipAppear);
        } else if (clipIn(badge, { clipShown, clipRose, clipFell })) {
            badge->playAnimation(rose ? clipRose : clipFell);
        }
    } else if (clipIn(badge, { clipAppear, clipShown, clipRose, clipFell })) {
        badge->playAnimation(clipDisappear);
    }
}

void BattleUi::showCreatorInfo()
{
    const Object info = object(creatorInfoId);
    BattleUiHost* services = host();
    // Returns when the info is already visible and appearing or shown. One that is invisible or on
    // its way out is filled again and restarted.
    if (!info || !(!info->isVisible() || !clipIn(info, { clipAppear, clipShown }))) {
        return;
    }
    info->setText(getText(1605055609), 1041255553);
    info->setText(getText(899956302), 449696745);
    info->setText(services != nullptr ? services->deskId() : std::string(), 966122170);
    info->setText(getText(1352026389), 102082880);
    info->setText(services != nullptr ? services->creatorUserName() : std::string(), 724200304);
    info->setVisible(true);
    info->playAnimation(clipAppear);
}

void BattleUi::hideCreatorInfo()
{
    const Object info = object(creatorInfoId);
    if (info && info->isVisible() && !clipIn(info, { 0, clipGone, clipDisappear })) {
        // Only the clip is started. The object stays visible, which is why showCreatorInfo looks
        // at the clip as well as at visibility.
        info->playAnimation(clipDisappear);
    }
}

// Steps the tip cycle by one call: 1 is the first wait, 2 appearing, 3 on show, 4 leaving, 5 the
// pause before the next tip, 6 winding down after stopTips. State 0 is off and falls to the
// default.
void BattleUi::runTips(float elapsed)
{
    const Object line = object(tipLineId);
    if (!line) {
        return;
    }
    switch (m_tipState) {
    case 1:
        m_tipTimer += elapsed;
        // If showNextTip refuses because of the line's current clip, the state and timer stay as
        // they are, so the next call tries again.
        if (m_tipTimer >= 2.0f) {
            showNextTip();
        }
        break;
    case 2:
        if (line->currentAnimationId() == clipShown) {
            m_tipState = 3;
            // The timer restarts once the line is fully shown, so the 10.0 below does not include
            // the time spent appearing.
            m_tipTimer = 0.0f;
        }
        break;
    case 3:
        m_tipTimer += elapsed;
        if (m_tipTimer >= 10.0f) {
            if (clipIn(line, { clipAppear, clipShown })) {
                line->playAnimation(clipDisappear);
            }
            m_tipState = 4;
        }
        break;
    case 4:
        if (line->currentAnimationId() == clipGone) {
            // Advances only when the old text is gone. The index may reach 10 here, and
            // showNextTip wraps it.
            ++m_tipIndex;
            m_tipState = 5;
            m_tipTimer = 0.0f;
        }
        break;
    case 5:
        m_tipTimer += elapsed;
        if (m_tipTimer >= 0.5f) {
            showNextTip();
        }
        break;
    case 6:
        if (!line->isVisible() || line->currentAnimationId() == clipGone) {
            // This second call to stopTips finds the line gone or invisible, hides it if needed
            // and sets state 0.
            stopTips();
        }
        break;
    default:
        break;
    }
}

void BattleUi::showNextTip()
{
    const Object line = object(tipLineId);
    if (!line || !clipIn(line, { clipDisappear, clipGone })) {
        return;
    }
    // One round over the ten texts at most: when every one is skipped the tips stop.
    for (std::size_t tried = 0; tried < tipTexts.size(); ++tried) {
        // Going through unsigned keeps the index within 0 to 9: 10 becomes 0, and even -1 becomes
        // 4294967295 % 10 = 5.
        m_tipIndex = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_tipIndex) % tipTexts.size());
        const std::string text = getText(tipTexts[static_cast<std::size_t>(m_tipIndex)]);
        // A leading '-' marks a text to skip. The empty test guards front(), and an empty text is
        // not skipped.
        if (!text.empty() && text.front() == '-') {
            ++m_tipIndex;
            continue;
        }
        line->setText(text, tipTextMesh);
        line->playAnimation(clipAppear);
        m_tipState = 2;
        return;
    }
    stopTips();
}

// Ends at once when the line is missing, invisible or gone. Otherwise the line is left to finish
// its clip in state 6, so runTips must keep being called until the state is 0.
void BattleUi::stopTips()
{
    if (m_tipState == 0) {
        return;
    }
    const Object line = object(tipLineId);
    if (!line || !line->isVisible()) {
        m_tipState = 0;
    } else if (line->currentAnimationId() == clipGone) {
        line->setVisible(false);
        m_tipState = 0;
    } else {
        if (clipIn(line, { clipAppear, clipShown })) {
            line->playAnimation(clipDisappear);
        }
        m_tipState = 6;
    }
}

} // namespace kren::battle
