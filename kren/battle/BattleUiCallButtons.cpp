// BattleUi's answers to the game server's prompts: the call and answer buttons in their row, the tip
// balloon, the confirmation panel and the countdown that times an answer.

#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/CountDown.h"
#include "kren/battle/Result.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/TextMeshObject.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace kren::battle {

namespace {

// Turns a prompt into buttons, keeps the row laid out and carries a press back to the host.
// showButton looks up a style, makeButton asks for one element per table layout, and layoutButtons
// shows the element of the current layout at a node picked by the button count. onButton then
// toggles riichi, opens a pick or sends a command; after a pick or a command the whole row leaves.
// A single countdown, m_countDown, serves prompts, picks and the confirmation panel;
// m_countDownAnchor tells the layout code whether to move it and is reset with each new countdown.
struct ButtonKind {
    std::string_view label;
    std::uint32_t style;
};
const std::map<std::uint32_t, ButtonKind>& buttonKinds()
{
    static const std::map<std::uint32_t, ButtonKind> kinds {
        { 0, { "キャンセル", 1619339164 } },
        { 18, { "ツモ", 1300202564 } },
        { 28, { "リーチ", 621437454 } },
        { 29, { "カン", 1325092906 } },
        { 30, { "カン", 1325092906 } },
        { 33, { "チー", 1325092906 } },
        { 34, { "ポン", 1325092906 } },
        { 35, { "カン", 1325092906 } },
        { 36, { "ロン", 1300202564 } },
        { 37, { "テンパイ", 28352477 } },
        { 38, { "ノーテン", 399645002 } },
    };
    return kinds;
}

const std::map<std::uint32_t, std::array<std::uint32_t, 3>>& buttonStyles()
{
    static const std::map<std::uint32_t, std::array<std::uint32_t, 3>> styles {
        { 1619339164, { 1995540083, 1878579145, 1878579145 } },
        { 399645002, { 2085182767, 1698696341, 1698696341 } },
        { 1325092906, { 1210446088, 1361879218, 1361879218 } },
        { 621437454, { 588661710, 975114868, 975114868 } },
        { 1300202564, { 1288708405, 1440313487, 1440313487 } },
        { 28352477, { 1695971341, 2082417079, 2082417079 } },
    };
    return styles;
}

constexpr std::uint32_t buttonRows = 397855787;
// Picked by the number of buttons less one, so three buttons use the third row; positionNodes is
// then indexed by the button's place within that row.
constexpr std::array<std::uint32_t, 5> rowNodes { 1111004773, 1529989087, 741799753, 844260074, 1163219580 };
constexpr std::array<std::uint32_t, 5> positionNodes { 54718263, 441171597, 1833733659, 1932008376,
    70200110 };
constexpr std::uint32_t confirmGroup = 1991973152;
constexpr std::uint32_t confirmPanel = 982434829;
constexpr std::uint32_t confirmPanelAnchor = 426698387;
constexpr std::uint32_t commandNo = 32;
constexpr std::uint32_t commandYes = 31;
constexpr std::uint32_t riichiButton = 28;
constexpr std::uint32_t riichiPick = 20;
constexpr std::uint32_t soundOn = 1983809271;
constexpr std::uint32_t soundOff = 1865930573;
constexpr std::uint32_t soundConfirm = 127277135;
constexpr float layout2Stretch = 1.5f;
constexpr float handScale = 1.85f;

} // namespace

void BattleUi::showButton(std::uint32_t id)
{
    const auto found = buttonKinds().find(id);
    if (found != buttonKinds().end()) {
        makeButton(id, found->second.style);
    }
}

void BattleUi::makeButton(std::uint32_t id, std::uint32_t style)
{
    const auto found = buttonStyles().find(style);
    const auto manager = getClusterManager();
    if (found == buttonStyles().end() || !manager) {
        return;
    }
    std::array<Object, 3> elements;
    Object first;
    for (std::size_t i = 0; i < 3; ++i) {
        elements[i] = manager->createObject(found->second[i]);
        // The first object that could be made stands in for the ones that could not: a result of
        // A, none, C becomes A, A, C. With none at all, no button is added.
        if (!first) {
            first = elements[i];
        }
    }
    if (!first) {
        return;
    }
    const auto kind = buttonKinds().find(id);
    for (Object& element : elements) {
        if (!element) {
            element = first;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // An element made again for a failed one is written once.
        if (kind != buttonKinds().end() && (i == 0 || elements[i] != elements[i - 1])) {
            elements[i]->setText(kind->second.label, 0);
        }
    }
    auto button = std::make_shared<MultiButton>(id, elements);
    button->playOnAll(clipAppear);
    // Added before the layout runs, because the count chooses the row: a third button moves the
    // two earlier ones from the second row's nodes to the third's.
    m_buttons.push_back(std::move(button));
    layoutButtons();
}

void BattleUi::layoutButtons()
{
    const std::size_t count = m_buttons.size();
    // An empty row or one of more than five buttons is left as it stands, since there is no row
    // node for it.
    if (count < 1 || count > rowNodes.size()) {
        return;
    }
    const auto rows = node(buttonRows);
    const auto row = rows ? rows->findNode(0, rowNodes[count - 1]) : nullptr;
    if (!row) {
        return;
    }
    const std::int32_t current = std::clamp(layout(), 0, 2);
    const std::uint32_t anchorId = layoutAnchors[static_cast<std::size_t>(current)];
    for (std::size_t i = 0; i < count; ++i) {
        const auto& button = m_buttons[i];
        const Object shown = button->element(current);
        for (std::int32_t value = 0; value < 3; ++value) {
            // After a failed creation one object can stand for several layouts, so the one about
            // to be shown is not hidden on behalf of another.
            if (const Object element = button->element(value); element && element != shown) {
                element->setVisible(false);
            }
        }
        if (!shown) {
            continue;
        }
        shown->setVisible(true);
        const auto position = row->findNode(0, positionNodes[i]);
        const auto child = position ? position->findNode(0, anchorId) : nullptr;
        if (!child) {
            continue;
        }
        shown->locator().setPosition(child->locator().getPosition());
        if (current == 2) {
            shown->locator().setScale({ 1.0f, layout2Stretch, 1.0f });
            // The label's 1 / 1.5 cancels the element's 1.5, so the button grows taller while its
            // text keeps its proportions.
            if (const auto label = shown->findTextMeshObject(0)) {
                label->locator().setScale({ 1.0f, 1.0f / layout2Stretch, 1.0f });
                label->locator().setPosition({ 0.0f, 80.0f, 0.0f });
            }
        }
    }
    // A countdown started on the button row's anchor has to follow, as another button count
    // selects another row with its own anchor.
    if (m_countDownAnchor == buttonRowAnchor && m_countDown) {
        if (const auto place = row->findNode(0, buttonRowAnchor)) {
            if (const auto child = place->findNode(0, anchorId)) {
                const glm::vec3& at = child->locator().getPosition();
                m_countDown->setPosition(at.x, at.y + (current == 2 ? 32.0f : 0.0f), 0.0f);
            }
        }
    }
}

void BattleUi::onButton(const std::shared_ptr<MultiButton>& button)
{
    BattleUiHost* services = host();
    // Riichi stays in the row as a switch: on opens the pick, off cancels it, and neither touches
    // the countdown or the other buttons here.
    if (button->id == riichiButton) {
        button->toggle();
        if (button->isOn()) {
            playEffect(soundOn);
            if (services != nullptr) {
                services->beginCall(riichiPick);
            }
        } else {
            playEffect(soundOff);
            if (services != nullptr) {
                services->cancelCall();
            }
        }
        return;
    }
    const auto keep = button;
    bool pickOpen = false;
    switch (button->id) {
    case 0:
        if (services != nullptr) {
            services->sendCommand(commandNo);
        }
        playEffect(soundOff);
        break;
    case 33:
    case 34:
    case 35:
        // These calls need tiles chosen first, so no command is sent here. A refused pick leaves
        // pickOpen false and is cleaned up like a plain answer.
        pickOpen = services != nullptr && services->beginCall(button->id);
        break;
    default:
        if (services != nullptr) {
            services->sendCommand(button->id);
        }
        break;
    }
    button->playOnAll(clipPressed);
    // The pressed button leaves the list before hideButtons runs, otherwise clipDisappear would
    // replace its clipPressed.
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
    hideButtons();
    if (pickOpen && services != nullptr) {
        // The same countdown keeps running for the pick, with its time-out unchanged, and moves
        // over the candidate tiles.
        const auto [first, last] = services->candidateRange();
        moveCountDownToPick(first, last);
    } else {
        removeCountDown();
        hideTip();
    }
}

void BattleUi::hideButtons()
{
    for (const auto& button : m_buttons) {
        button->playOnAll(clipDisappear);
    }
    m_buttons.clear();
    // In result mode the confirmation group stays open. Otherwise the flag is cleared even when
    // the group is not found, so that openConfirmGroup can act again.
    if ((m_flags & resultModeFlag) == 0) {
        if (const auto group = findGroup(confirmGroup)) {
            group->close();
        }
        m_flags &= ~confirmOpenFlag;
    }
}

bool BattleUi::isRiichiToggleOn() const
{
    for (const auto& button : m_buttons) {
        if (button->id == riichiButton) {
            return button->isOn();
        }
    }
    return false;
}

// A riichi discard wins over the command id. A command with no button of its own, such as 32, maps
// to 0, the cancel button.
std::uint32_t BattleUi::buttonIdFor(std::uint32_t commandId, bool riichiDiscard)
{
    if (riichiDiscard) {
        return riichiButton;
    }
    switch (commandId) {
    case 18:
    case 28:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
        return commandId;
    case 29:
    case 30:
        return 35;
    default:
        return 0;
    }
}

// Returns the buttons in the row that match the command and leaves pressing them to the caller;
// command 30, for example, finds buttons with id 35.
std::vector<std::shared_ptr<BattleUi::MultiButton>> BattleUi::pressButton(
    std::uint32_t commandId, bool riichiDiscard) const
{
    const std::uint32_t id = buttonIdFor(commandId, riichiDiscard);
    std::vector<std::shared_ptr<MultiButton>> found;
    for (const auto& button : m_buttons) {
        if (button->id == id) {
            found.push_back(button);
        }
    }
    return found;
}

void BattleUi::showTip(const std::string& text)
{
    const auto context = getContext();
    if ((context && context->getOption().battleTipsOff.load()) || !m_tipBalloon) {
        return;
    }
    m_tipBalloon->setText(text, 0);
    m_tipBalloon->playAnimation(clipAppear);
}

void BattleUi::hideTip()
{
    // Checking the clip keeps a balloon that is already leaving, or was never shown, from playing
    // its exit again.
    if (m_tipBalloon
        && (m_tipBalloon->currentAnimationId() == clipAppear
            || m_tipBalloon->currentAnimationId() == clipShown)) {
        m_tipBalloon->playAnimation(clipDisappear);
    }
}

void BattleUi::openConfirmGroup()
{
    if ((m_flags & confirmOpenFlag) != 0) {
        return;
    }
    m_flags |= confirmOpenFlag;
    if (const auto group = findGroup(confirmGroup)) {
        group->open();
    }
    // The group opens with its panel suppressed; showConfirmPanel lifts that, so it must call this
    // first.
    if (const Object panel = object(confirmPanel)) {
        suppress(panel, true);
    }
}

void BattleUi::showConfirmPanel(std::uint32_t textId, std::int32_t seconds)
{
    openConfirmGroup();
    if (const Object panel = object(confirmPanel)) {
        suppress(panel, false);
        panel->setText(getText(textId), 0);
        // Objects are drawn in the manager's order and the group may have opened before a result's
        // rows were made: the panel moves behind them in the list so that it lies over them.
        if (const auto manager = getClusterManager(); manager && manager->removeChild(panel.get())) {
            manager->addChild(panel);
        }
    }
    if (seconds > 0) {
        // The level holds the countdown and the countdown holds this callable, so a strong pointer
        // would keep both alive in a cycle.
        const std::weak_ptr<BattleUi> weak = std::static_pointer_cast<BattleUi>(shared_from_this());
        startCountDown(seconds, glm::vec3(0.0f), [weak] {
            if (const auto level = weak.lock()) {
                if (BattleUiHost* services = level->host()) {
                    services->sendCommand(commandYes);
                }
            }
        });
        m_countDownAnchor = confirmPanelAnchor;
        applyLayout();
    }
}

void BattleUi::confirmResult()
{
    const auto panel = findLevelCluster(confirmPanel);
    // Without a panel object no command is sent and the result is not left.
    if (!panel || !panel->object()) {
        return;
    }
    panel->object()->playAnimation(clipPressed);
    panel->clearObject();
    playEffect(soundConfirm);
    if (BattleUiHost* services = host()) {
        services->sendCommand(commandYes);
    }
    // The local copy keeps the result alive through leave, even if m_result is reset meanwhile.
    if (const std::shared_ptr<Result> result = m_result) {
        result->leave();
    }
}

// ---------------------------------------------------------------- countdown

void BattleUi::startCountDown(std::int32_t seconds, const glm::vec3& position, std::function<void()> timeOut)
{
    // At most one countdown is held. Removing the old one also sets the anchor to 0, which is why
    // callers assign their anchor afterwards.
    removeCountDown();
    m_countDown = std::make_shared<CountDown>(std::weak_ptr<sight::Sight>(getOwner()),
        std::static_pointer_cast<BattleUi>(shared_from_this()), static_cast<double>(seconds), 1.0, position,
        std::move(timeOut));
    addChild(m_countDown);
}

void BattleUi::startAnchoredCountDown(
    std::int32_t seconds, std::uint32_t anchor, std::function<void()> timeOut)
{
    startCountDown(seconds, glm::vec3(0.0f), std::move(timeOut));
    m_countDownAnchor = anchor;
    applyLayout();
}

void BattleUi::startTimer(std::int32_t seconds, std::function<void()> timeOut)
{
    glm::vec3 point(0.0f);
    std::optional<glm::vec2> screen;
    if (BattleUiHost* services = host()) {
        // Layout 2 starts from the last tile and adds half an enlarged tile: 1.85 along x and
        // -2.405 along z. The others step 2.0 per tile from the hand's origin, so 13 tiles give 26
        // along x.
        if (layout() == 2) {
            if (const auto last = services->lastHandTilePosition()) {
                point = *last + glm::vec3(2.0f * handScale * 0.5f, 0.0f, -2.6f * handScale * 0.5f);
            }
        } else {
            point = services->localHandOrigin()
                + glm::vec3(static_cast<float>(services->localHandTileCount()) * 2.0f, 2.6f, 0.0f);
        }
        screen = services->projectToUi(point);
    }
    const glm::vec2 at = screen.value_or(glm::vec2(0.0f));
    startCountDown(seconds, glm::vec3(at.x, at.y, 0.0f), std::move(timeOut));
}

void BattleUi::moveCountDownToPick(std::int32_t first, std::int32_t last)
{
    BattleUiHost* services = host();
    if (!m_countDown || services == nullptr) {
        return;
    }
    // The middle of the candidates in hand indices, times a tile step of 2.0: indices 3 and 7 give
    // 5, so 10 along x, and 7.1 up.
    const glm::vec3 point = services->localHandOrigin()
        + glm::vec3(static_cast<float>(first + last) * 0.5f * 2.0f, 2.6f + 4.5f, 0.0f);
    if (const auto screen = services->projectToUi(point)) {
        m_countDown->setPosition(screen->x, screen->y, 0.0f);
    }
}

void BattleUi::removeCountDown()
{
    if (m_countDown) {
        removeChild(m_countDown.get());
        m_countDown.reset();
    }
    // Cleared even with no countdown, so a leftover anchor cannot steer the next one.
    m_countDownAnchor = 0;
}

} // namespace kren::battle
