// The battle UI level itself: its toggle and button classes, setup and closing, the frame update and
// events, clicks, the table layout, readiness and the result panels. The topics live beside it:
// BattleUiSettingToggles.cpp, BattleUiCallButtons.cpp (buttons, tip, confirmation panel, countdown),
// BattleUiWaitingRoom.cpp and BattleUiRoundInfo.cpp (round label, wall counter, declaration
// pop-ups, call marks).

#include "kren/battle/BattleUi.h"

#include "kren/battle/BattleLayout.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/CameraPanel.h"
#include "kren/battle/CountDown.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/Event.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/OfferedEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/sight/Sight.h"
#include "kren/sound/SoundPlayer.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/MeshObject.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kren::battle {

namespace {

// Most paths in layoutRows begin with this id, and setup() looks inside this group for the seat
// frames and the camera panel's object.
constexpr std::uint32_t tableGroup = 934562114;
constexpr std::uint32_t seatFrameObject = 961815610;
constexpr std::uint32_t panelAnchorGroup = 192037043;
constexpr std::uint32_t panelObject = 1915872793;
// Two label objects exist for the same text: this one serves layout value 2, cameraLabelOther
// serves the other values. setup() keeps the chosen one in m_cameraLabel and hides its
// counterpart.
constexpr std::uint32_t cameraLabelLayout2 = 1601868709;
constexpr std::uint32_t cameraLabelOther = 1376254340;
// Equal to cameraLabelOther but used as a text id for getText(), while the other is an object id.
// Keep them as two constants, since a change to one does not imply a change to the other.
constexpr std::uint32_t cameraLabelText = 1376254340;
constexpr std::uint32_t cameraFrameObject = 1022284376;
constexpr std::uint32_t cameraSwitch = 225456331;
constexpr std::uint32_t cameraSwitchLayout2 = 2146349461;
constexpr std::uint32_t cameraOpenClip = 2036986750;
constexpr std::uint32_t cameraClosedClip = 1348364264;
constexpr std::uint32_t tipGroupId = 1769286588;
constexpr std::uint32_t tipBalloonId = 2087924172;
constexpr std::uint32_t tipLineId = 2070855126;
constexpr std::uint32_t callMarkGroup = 34792199;
// setup() fills m_callMarks in this order and skips an id it does not find, so a position in
// m_callMarks matches a position here only when every earlier mark exists.
constexpr std::array<std::uint32_t, 15> callMarkIds { 1654354208, 362561974, 211095564, 2073174170,
    1710667065, 317818287, 200856597, 2097144963, 1816197394, 457689476, 2072002657, 210202871, 361636173,
    1653150171, 2095940728 };
constexpr std::uint32_t finalConfirmText = 766556460;
constexpr std::uint32_t reconnectDialog = 887333547;

struct LayoutRow {
    // Node ids to walk, at most four. Entries a row leaves out are zero-initialised, and
    // applyLayout() stops at the first 0: { tableGroup, 131271716 } is stored as { 934562114,
    // 131271716, 0, 0 } and takes two lookups.
    std::array<std::uint32_t, 4> path;
    // Looked up below the last node of the path, not from the level, which is why the same element
    // id can appear in several rows.
    std::uint32_t element;
};
// Elements that move with the table layout: the path of nodes from the level, then the element.
constexpr LayoutRow layoutRows[] = {
    { { tableGroup, 512814485, 743587402 }, 961815610 },
    { { tableGroup, 512814485, 1400509618 }, 1182535362 },
    { { tableGroup, 512814485, 1837482532 }, 1033221378 },
    { { tableGroup, 512814485, 1087044883 }, 282757685 },
    { { tableGroup, 127515695, 743587402 }, 961815610 },
    { { tableGroup, 127515695, 1400509618 }, 1182535362 },
    { { tableGroup, 127515695, 1837482532 }, 1033221378 },
    { { tableGroup, 127515695, 1087044883 }, 282757685 },
    { { tableGroup, 127515695, 1463993472 }, 85938442 },
    { { tableGroup, 1889438905, 743587402 }, 961815610 },
    { { tableGroup, 1889438905, 1400509618 }, 1182535362 },
    { { tableGroup, 1889438905, 1837482532 }, 1033221378 },
    { { tableGroup, 1889438905, 1087044883 }, 282757685 },
    { { tableGroup, 1889438905, 1463993472 }, 85938442 },
    { { tableGroup, 1861884186, 743587402 }, 961815610 },
    { { tableGroup, 1861884186, 1400509618 }, 1182535362 },
    { { tableGroup, 1861884186, 1837482532 }, 1033221378 },
    { { tableGroup, 1861884186, 1087044883 }, 282757685 },
    { { tableGroup, 1861884186, 1463993472 }, 85938442 },
    { { tableGroup, 131271716 }, 1155610531 },
    { { tableGroup, 517627294 }, 1963535678 },
    { { tableGroup, 1776119048 }, 1400776330 },
    { { tableGroup, 1406091328 }, 646024658 },
    { { tableGroup, 1254494714 }, 1065933928 },
    { { tableGroup, 1036067180 }, 1217391870 },
    { { tableGroup, 598062287 }, 1458272605 },
    { { tableGroup, 361167894 }, 192037043 },
    { { tableGroup, 894784869 }, 335017662 },
    { { tableGroup, 1291011361 }, 1376254340 },
    { { tableGroup, 1291011361 }, 1601868709 },
    { { tableGroup, 168249443 }, 2146349461 },
    { { 1108590160, 700490143 }, 1019657199 },
    { { 59538644, 700490143 }, 1019657199 },
    { { 395283214 }, 1991973152 },
};

} // namespace

BattleUi::Toggle::~Toggle() = default;

// The bit flips first, so both the clip choice and the callable see the new state.
void BattleUi::Toggle::toggle()
{
    // XOR touches only the on bit: 0 becomes 1, 1 becomes 0, and other bits in stateFlags keep
    // their values.
    stateFlags ^= onBit;
    if (element) {
        element->playAnimation(isOn() ? clipOn : clipOff);
    }
    // The callable may replace itself (the call hint clears it from inside); run a copy.
    if (onChange) {
        const std::function<void()> callable = onChange;
        callable();
    }
}

// Replaces the base version instead of extending it: the constructor leaves the base's single
// element empty, so the clips must go to the array of elements.
void BattleUi::MultiButton::toggle()
{
    stateFlags ^= onBit;
    playOnAll(isOn() ? clipOn : clipOff);
}

BattleUi::Object BattleUi::MultiButton::element(std::int32_t layout) const
{
    // A layout value outside 0 to 2 gives an empty object, as does a slot that was never filled,
    // so the caller has to test the result.
    return layout >= 0 && layout < 3 ? elements[static_cast<std::size_t>(layout)] : Object();
}

void BattleUi::MultiButton::playOnAll(std::uint32_t clip) const
{
    for (const Object& element : elements) {
        // A slot may be empty when the button has no element for that layout; the others still get
        // the clip.
        if (element) {
            element->playAnimation(clip);
        }
    }
}

void BattleUi::suppress(const Object& object, bool suppressed)
{
    if (object) {
        // This is a separate switch from setVisible(), which the rest of the level uses; showing
        // an object again with setVisible(true) is not the counterpart of this call.
        static_cast<zek::render::Renderable&>(*object).setHidden(suppressed);
    }
}

BattleUi::BattleUi(const std::shared_ptr<ui::UiManager>& manager, std::weak_ptr<sight::Sight> owner)
    : UiLevel(manager)
    , m_owner(std::move(owner))
{
}

BattleUi::~BattleUi()
{
    // The result node talks to this level while it closes; let it go while the level is whole.
    removeResult();
}

// Use this one when the host must stay alive beyond a single call; host() gives only a raw
// pointer.
std::shared_ptr<BattleUiHost> BattleUi::lockedHost() const
{
    const std::shared_ptr<sight::Sight> owner = m_owner.lock();
    // An expired owner locks to null, and dynamic_cast of null is null, so one test covers both a
    // missing owner and an owner that is no BattleUiHost.
    BattleUiHost* const services = dynamic_cast<BattleUiHost*>(owner.get());
    // The aliasing constructor makes a pointer to the host interface that shares ownership with
    // the whole sight, so holding it keeps the sight alive.
    return services != nullptr ? std::shared_ptr<BattleUiHost>(owner, services) : nullptr;
}

BattleUiHost* BattleUi::host() const
{
    // The temporary lock ends with this statement, so the pointer does not hold the owner. Callers
    // in this class fetch it afresh in each method and do not store it.
    return dynamic_cast<BattleUiHost*>(m_owner.lock().get());
}

std::shared_ptr<sound::SoundObject> BattleUi::playEffect(std::uint32_t soundId)
{
    if (const auto context = getContext()) {
        if (sound::SoundPlayer* player = context->getSoundManager()) {
            return player->playSe(soundId, 1.0f);
        }
    }
    return {};
}

BattleUi::Object BattleUi::object(std::uint32_t id)
{
    return findObject(id);
}

std::shared_ptr<zek::level::LevelNode> BattleUi::node(std::uint32_t id)
{
    return findNode(0, id);
}

std::int32_t BattleUi::layout()
{
    return battleLayout(getContext().get());
}

std::int32_t BattleUi::toggleSetting(std::int32_t index)
{
    const auto context = getContext();
    if (!context) {
        // Without a context the result is 0, which a caller cannot tell from a stored 0.
        return 0;
    }
    framework::Option& option = context->getOption();
    switch (index) {
    case 0:
        return option.battleToggle1.load();
    case 1:
        return option.battleToggle2.load();
    // Any index other than 0 or 1 lands here, so a wrong index reads the third setting instead of
    // failing.
    default:
        return option.battleToggle3.load();
    }
}

// ---------------------------------------------------------------- level

void BattleUi::setup()
{
    // onEvent() drops everything while this bit is clear, so the level reacts to input only after
    // setup().
    setOpenBit(true);
    // The qualified name is needed: this class has its own layout(), which returns the layout
    // value and hides the base method.
    zek::level::Level::layout();
    if (const auto group = findGroup(936520846)) {
        group->open();
    }
    const auto table = findGroup(tableGroup);
    if (table) {
        table->open();
        for (const std::uint32_t seat : BattleUiHost::seatNodes) {
            if (const auto seatNode = table->findNode(0, seat)) {
                if (const auto frame = seatNode->findObject(seatFrameObject)) {
                    suppress(frame, true);
                }
            }
        }
    }
    BattleUiHost* services = host();
    const bool isPrivate = services != nullptr && services->isPrivateGame();
    // Destroys an old panel before the new one is built. Assigning alone would construct the new
    // panel while the old one still exists.
    m_cameraPanel.reset();
    // The panel's object is searched inside the table group when that group exists, otherwise in
    // the whole level.
    m_cameraPanel = std::make_unique<CameraPanel>(this, findGroup(panelAnchorGroup),
        table ? table->findObject(panelObject) : object(panelObject), isPrivate);
    m_cameraPanel->setTitleAllowed(true);

    const bool layout2 = layout() == 2;
    m_cameraLabel = object(layout2 ? cameraLabelLayout2 : cameraLabelOther);
    if (const Object other = object(layout2 ? cameraLabelOther : cameraLabelLayout2)) {
        other->setVisible(false);
    }
    if (m_cameraLabel) {
        m_cameraLabel->setText(getText(cameraLabelText), 0);
        m_cameraLabel->setVisible(true);
    }
    m_cameraFrame = object(cameraFrameObject);
    if (m_cameraFrame) {
        m_cameraFrame->setVisible(true);
    }

    m_tipGroup = findGroup(tipGroupId);
    if (m_tipGroup) {
        m_tipGroup->open();
        m_tipBalloon = m_tipGroup->findObject(tipBalloonId);
        if (m_tipBalloon) {
            m_tipBalloon->setVisible(true);
        }
    }
    if (const auto marks = findGroup(callMarkGroup)) {
        marks->open();
        // Cleared before filling so that a second setup() does not list the marks twice.
        m_callMarks.clear();
        for (const std::uint32_t id : callMarkIds) {
            if (const Object mark = marks->findObject(id)) {
                mark->setVisible(false);
                m_callMarks.push_back(mark);
            }
        }
    }
    if (const auto group = findGroup(712579679)) {
        group->open();
    }
    buildToggles();
    buildWaitingElements();
    showPlayersMissing();
    // Has to follow the lookups above: applyLayout() skips the tip balloon and the camera panel
    // when their members are still empty.
    applyLayout();
    if (!isPrivate) {
        stopTips();
    } else {
        showCreatorInfo();
        // Only state 0 starts the tips, so running setup() again does not restart tips already
        // under way. update() then drives them through runTips().
        if (m_tipState == 0) {
            m_tipState = 1;
            m_tipTimer = 0.0f;
            if (const Object line = object(tipLineId)) {
                line->playAnimation(clipGone);
                line->setVisible(true);
            }
        }
    }
}

void BattleUi::closeLevel()
{
    close();
    // From here onEvent() returns at once until setup() sets the bit again. update() does not look
    // at this bit.
    setOpenBit(false);
}

void BattleUi::rememberViewportSize()
{
    if (const auto context = getContext()) {
        m_viewportWidth = context->viewport().width;
        m_viewportHeight = context->viewport().height;
    }
}

void BattleUi::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    UiLevel::onUpdate(context);
    // Without a context the frame counts as 0 seconds long, so the tip timer gets no elapsed time.
    update(context ? context->frameTime().seconds() : 0.0);
}

void BattleUi::update(double seconds)
{
    const auto context = getContext();
    // Only a changed size triggers new placing of the round information; the table elements are
    // not moved here, that is left to applyLayout().
    if (context
        && (context->viewport().width != m_viewportWidth || context->viewport().height != m_viewportHeight)) {
        placeRoundInfo();
        rememberViewportSize();
    }
    BattleUiHost* services = host();
    // Without a context the clock reads 0, so neither of the two interval tests below can pass
    // once their last times are set or still zero.
    const std::int64_t now = context ? context->steadyNanoseconds() : 0;
    // Three seconds in nanoseconds, counted from the frame that last flipped the phase. With a
    // last flip at 5.0 s, a frame at 7.9 s does nothing and one at 8.02 s flips; the next flip
    // then comes at 11.02 s or later.
    if (now - m_lastBlink >= 3'000'000'000) {
        m_lastBlink = now;
        m_flags ^= blinkFlag;
        if (services != nullptr) {
            for (std::int32_t seat = 0; seat < 4; ++seat) {
                // All four seats receive the same phase, read after the flip, so they blink
                // together.
                services->setBlinkPhase(seat, isBlinkOn());
            }
        }
    }
    // The panel has its own one-second interval. The last time is not advanced while there is no
    // panel.
    if (m_cameraPanel && now - m_lastPanelTick >= 1'000'000'000) {
        m_lastPanelTick = now;
        m_cameraPanel->refreshCameraButton(false);
    }
    if (services != nullptr && services->hasLocalPlayer()) {
        if (m_callHintActive) {
            if (!services->hasCallFilter() || m_readiness != 0) {
                endCallHint();
            }
        } else if (services->hasCallFilter()) {
            beginCallHint();
        }
    }
    // Polled on each frame while the result stands; markReady() ignores a bit it already has, so
    // the repetition has no effect.
    if (m_result && m_result->isLevelDisplayDone()) {
        markReady(0x8);
    }
    dropFinishedAnnouncements();
    runTips(static_cast<float>(seconds));
}

void BattleUi::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (!isOpenBitSet() || !event) {
        return;
    }
    UiLevel::onEvent(event);
    BattleUiHost* services = host();
    if (dynamic_cast<event::FinishGameEvent*>(event.get()) != nullptr) {
        if (services != nullptr) {
            // First link of a chain: the finish event asks for the user info, and the
            // LoadUserInfoEvent handled below then sets the next readiness bit and asks for the
            // achievements.
            services->loadUserInfo();
        }
        markReady(0x2);
        m_flags |= finishedFlag;
    } else if (dynamic_cast<event::LoadUserInfoEvent*>(event.get()) != nullptr) {
        markReady(0x4);
        if (services != nullptr) {
            services->requestAchievements();
        }
    } else if (const auto* setting = dynamic_cast<event::BattleSettingEvent*>(event.get())) {
        // The mask bits are independent: 1 re-places the layout, 2 re-reads the toggles, and 3
        // does both, layout first.
        if ((setting->mask & 0x1) != 0) {
            applyLayout();
        }
        if ((setting->mask & 0x2) != 0) {
            applyToggleSettings();
        }
    } else if (dynamic_cast<event::OfferedEvent*>(event.get()) != nullptr) {
        updateOfferBadge();
    } else if (dynamic_cast<event::FailCaptureEvent*>(event.get()) != nullptr) {
        if (m_cameraPanel) {
            m_cameraPanel->selectFilter(0);
        }
    } else if (const auto* ui = dynamic_cast<event::Event*>(event.get())) {
        // Empty when the event has no node or its node is not a cluster object. Press and click
        // need a hit; the user refresh below works without one.
        const Object hit = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(ui->node);
        if (ui->kind == event::Event::press && hit) {
            onPress(hit);
        } else if (ui->kind == event::Event::click && hit) {
            onClick(hit, event);
        } else if (ui->kind == event::Event::userRefreshed && ui->user && services != nullptr) {
            services->setPlayerLevel(ui->user->pid, ui->user->getLevel());
        }
    }
}

void BattleUi::onClick(const Object& clicked, const std::shared_ptr<zek::event::Event>& event)
{
    // Tested before m_result because the result branch takes all remaining clicks; placed after
    // it, the confirmation could not be clicked while a result is shown.
    if (const auto panel = findLevelCluster(982434829); panel && panel->object() == clicked) {
        confirmResult();
        return;
    }
    if (m_result) {
        // Keep the copy: the panel's click may replace or remove the result node.
        const std::shared_ptr<Result> result = m_result;
        result->onClick(clicked);
        return;
    }
    for (const auto& button : m_buttons) {
        for (const Object& element : button->elements) {
            // An element of any layout leads to the same button. The method returns right after
            // onButton(), so the loops do not go on over a list that the call may have changed.
            if (element && element == clicked) {
                onButton(button);
                return;
            }
        }
    }
    const std::uint32_t id = clicked->getId();
    if (id == cameraSwitch || id == cameraSwitchLayout2) {
        if (!m_cameraPanel) {
            return;
        }
        // True means the panel is now open. The switch and the frame play the same clip so that
        // they stay in step, and the label is hidden while the panel is open.
        if (m_cameraPanel->toggle()) {
            clicked->playAnimation(cameraOpenClip);
            if (m_cameraFrame) {
                m_cameraFrame->playAnimation(cameraOpenClip);
            }
            if (m_cameraLabel) {
                m_cameraLabel->setVisible(false);
            }
        } else {
            clicked->playAnimation(cameraClosedClip);
            if (m_cameraFrame) {
                m_cameraFrame->playAnimation(cameraClosedClip);
            }
            // Closing brings the label back only if the panel still allows the title.
            if (m_cameraLabel && m_cameraPanel->isTitleAllowed()) {
                m_cameraLabel->setVisible(true);
            }
        }
        return;
    }
    if (id == panelObject) {
        if (m_cameraPanel) {
            // The panel needs the whole UI event, not just the object hit. A different event type
            // is ignored, but the click still counts as handled.
            if (const auto* ui = dynamic_cast<const event::Event*>(event.get())) {
                m_cameraPanel->onClick(*ui);
            }
        }
        return;
    }
    BattleUiHost* services = host();
    if (m_startButton && clicked == m_startButton) {
        // A click counts only while the shown clip is current; during any other clip it is
        // swallowed without sending a start.
        if (m_startButton->currentAnimationId() != clipShown) {
            return;
        }
        if (services != nullptr) {
            services->sendStart();
        }
        m_startButton->playAnimation(clipPressed);
        // Dropping the pointer makes later clicks on the same object fail the comparison above, so
        // the start is sent once.
        m_startButton.reset();
        playEffect(20559457);
        if (services != nullptr) {
            services->setBattleFlag(BattleUiHost::startRequestedFlag);
        }
        hideIdleCountdown();
        hideCreatorInfo();
        stopTips();
        // Once the start is requested, leaving is no longer offered; clearing the pointer also
        // stops clicks during the disappear clip.
        if (m_leaveButton) {
            m_leaveButton->playAnimation(clipDisappear);
            m_leaveButton.reset();
        }
    } else if (m_leaveButton && clicked == m_leaveButton) {
        if (m_leaveButton->currentAnimationId() != clipShown) {
            return;
        }
        if (services != nullptr) {
            services->postAbortBattle();
        }
        // The pointer is kept here, unlike the start button's. The pressed clip replaces the shown
        // one, so the test above turns away a second click.
        m_leaveButton->playAnimation(clipPressed);
    }
}

std::shared_ptr<zek::level::LevelNode> BattleUi::layoutAnchorOf(
    const std::shared_ptr<zek::level::LevelNode>& parent,
    const std::shared_ptr<zek::level::LevelNode>& element, std::uint32_t anchorId)
{
    // Anchors inside the element are its own (the confirmation group carries the countdown's
    // anchors): taking one of them would place the element by its own content. The element's
    // anchor is the first one below the parent outside it.
    std::vector<std::shared_ptr<zek::level::LevelNode>> inside { element };
    element->forEachNode([&](const std::shared_ptr<zek::level::LevelNode>& node) { inside.push_back(node); });
    // The parent can itself be the anchor, a case the walk over its nodes is not relied on to
    // find.
    if (parent->nodeId() == anchorId && parent != element) {
        return parent;
    }
    std::shared_ptr<zek::level::LevelNode> found;
    parent->forEachNode([&](const std::shared_ptr<zek::level::LevelNode>& node) {
        // The walk has no early exit, so the test on found keeps the first match and ignores later
        // ones.
        if (!found && node->nodeId() == anchorId
            && std::find(inside.begin(), inside.end(), node) == inside.end()) {
            found = node;
        }
    });
    return found;
}

void BattleUi::applyLayout()
{
    const std::int32_t current = layout();
    // The clamp keeps the array index valid: a layout value of 5 uses entry 2, and -1 uses entry
    // 0.
    const std::uint32_t anchorId = layoutAnchors[static_cast<std::size_t>(std::clamp(current, 0, 2))];
    for (const LayoutRow& row : layoutRows) {
        // shared_from_this() needs a shared_ptr that already owns the level, so this method cannot
        // be called from the constructor or the destructor.
        std::shared_ptr<zek::level::LevelNode> parent
            = std::static_pointer_cast<zek::level::LevelNode>(shared_from_this());
        bool broken = false;
        for (const std::uint32_t id : row.path) {
            if (id == 0) {
                break;
            }
            parent = parent->findNode(0, id);
            if (!parent) {
                broken = true;
                break;
            }
        }
        // A missing node skips just this row; the remaining elements are still placed.
        if (broken) {
            continue;
        }
        const auto element = parent->findNode(0, row.element);
        const auto placed = element ? layoutAnchorOf(parent, element, anchorId) : nullptr;
        if (element && placed) {
            // The element takes over the anchor's whole local matrix, not only its position,
            // before placeNode() is called with the parent.
            element->locator().setMatrix(placed->locator().getMatrix());
            placeNode(element, parent);
        }
    }
    // Anchor 0 means the countdown has no anchor and keeps the position it was given. One tied to
    // the button row is left out here as well.
    if (m_countDownAnchor != 0 && m_countDownAnchor != buttonRowAnchor && m_countDown) {
        if (const auto anchorNode = node(m_countDownAnchor)) {
            if (const auto child = anchorNode->findNode(0, anchorId)) {
                const glm::vec3& at = child->locator().getPosition();
                m_countDown->setPosition(at.x, at.y, 0.0f);
            }
        }
    }
    layoutButtons();
    if (m_tipGroup && m_tipBalloon) {
        if (const auto child = m_tipGroup->findNode(0, anchorId)) {
            // The balloon is drawn in the design frame; its anchors sit in the centred tip group,
            // as the balloon's own node does, so the place is the anchor's laid-out one.
            m_tipBalloon->locator().setPosition(glm::vec3(child->worldMatrix()[3]));
        }
    }
    if (m_cameraPanel) {
        m_cameraPanel->relayout();
    }
    placeRoundInfo();
    // Storing the size last keeps update() from placing the round information a second time on the
    // next frame.
    rememberViewportSize();
}

// Pass one of the bits 1, 2, 4 or 8 per call. A combined value is dropped whole if any of its bits
// is already set, and a bit above 8 would keep the sum from equalling allReady.
void BattleUi::markReady(std::uint32_t bit)
{
    if ((m_readiness & bit) != 0) {
        return;
    }
    m_readiness |= bit;
    // Opens the final confirmation when the last bit arrives, in whatever order they come: 2, 4
    // and 8 make 14, so the panel waits until bit 1 makes 15. The early return above keeps a
    // repeated bit from opening it again.
    if (m_readiness == allReady) {
        showConfirmPanel(finalConfirmText, 0);
    }
}

void BattleUi::setResultMode(bool on)
{
    if (on) {
        hideButtons();
        removeCountDown();
        hideTip();
        m_flags |= resultModeFlag;
        openConfirmGroup();
    } else {
        // Leaving result mode only clears the flag; the buttons, countdown and tip removed on
        // entry are not brought back.
        m_flags &= ~resultModeFlag;
    }
}

void BattleUi::onReconnected(bool reconnectGame)
{
    // The result's timer is reset in either case, before the tests that decide about the dialog.
    if (m_result) {
        m_result->resetStatusTimer(reconnectGame);
    }
    // The dialog appears only when the game was not rejoined and readiness is still incomplete,
    // for example at 14 of 15.
    if (reconnectGame || m_readiness == allReady) {
        return;
    }
    if (BattleUiHost* services = host()) {
        services->showDialog(reconnectDialog);
    }
}

void BattleUi::makeResult(std::int32_t kind)
{
    // The old result goes first, so the level has at most one result child. Afterwards m_result is
    // set, which is why the show methods below use it without a null test.
    removeResult();
    m_result = std::make_shared<Result>(this, kind);
    addChild(m_result);
}

void BattleUi::removeResult()
{
    // The member is emptied before the child is removed, so code that runs during the removal
    // finds no result and a nested call does nothing.
    if (const std::shared_ptr<Result> result = std::exchange(m_result, nullptr)) {
        removeChild(result.get());
        // A node still held elsewhere may outlive this level: it ends its result mode here and no
        // longer reaches the level afterwards.
        if (result.use_count() > 1) {
            setResultMode(false);
            result->detachLevel();
        }
    }
}

void BattleUi::showWinResult(const tov::Command& command)
{
    makeResult(Result::kindWin);
    m_result->showWin(command);
    resetHandToggles();
}

void BattleUi::showDrawResult()
{
    makeResult(Result::kindDraw);
    resetHandToggles();
}

void BattleUi::showFinalResult(const std::vector<std::shared_ptr<Player>>& players)
{
    makeResult(Result::kindGameEnd);
    for (const std::shared_ptr<Player>& player : players) {
        // An empty entry gives no row. The rows follow the order of the vector; nothing here sorts
        // them by rank.
        if (!player) {
            continue;
        }
        // Refreshed before the row is built, because the row reads the player's points just below.
        player->refreshScorePoints();
        // The rank becomes text with its suffix: a final rank of 2 gives "2位".
        m_result->addFinalRow(
            player, std::to_string(player->finalRank()) + "位", player->points(), player->extraPoints(1));
    }
}

void BattleUi::onPointsAdded(const std::shared_ptr<Player>& player, const tov::Bignum& points)
{
    // Points that arrive while no result is shown are dropped, not kept for a later panel.
    if (m_result) {
        m_result->addPointRow(player, points);
    }
}

void BattleUi::onPlayerAdded()
{
    updatePlayersMissing();
}

float BattleUi::getPassDelay() const
{
    static constexpr std::array<float, 4> delays { 0.0f, 0.2f, 0.5f, 1.0f };
    // Index 1 selects 0.2f. Any other choice must stay within 0 to 3, the bounds of the table
    // above.
    constexpr std::size_t delayIndex = 1;
    return delays[delayIndex];
}

} // namespace kren::battle
