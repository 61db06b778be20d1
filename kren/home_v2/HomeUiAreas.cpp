// The home UI's area list, area panel and area choice: the marks of the 30 area buttons, the selection
// (which the client remembers), the visible tabs and buttons by account rank, the selected area's
// panel, and what a click does between the button and the game request: the entry checks with the
// dialog of each refusal, the private modes, the desk entry, the area information and the daily code.
// Rows whose nodes are missing are skipped.
// Threads: the frame thread only (text-entry answers come back on it through the update tasks).

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/text/TextManager.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/home_v2/AreaAccess.h"
#include "kren/home_v2/AreaDialogs.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/platform/TextEntry.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/server/Config.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/TextMeshObject.h"

namespace kren::home_v2 {

namespace {

constexpr uint32_t selectSound = resource::effect::listItemChosen;

// Looks of a button and of a frame.
constexpr uint32_t openLook = 0x58643e8e;
constexpr uint32_t lockedLook = 0x1ee62c8d;
constexpr uint32_t firstMark = 0x05e728f0;
constexpr uint32_t secondMark = 0x32c8122a;
constexpr uint32_t commentMesh = 0x5c185788;

// Clips of a button and of a frame as the selection moves; a frame plays the common clips.
constexpr uint32_t buttonDeselected = 0x1601fdd4;
// The After variants play when another button was selected before, the First variants when nothing
// was. selectArea makes that choice from whether m_selectedAreaButton was empty on entry.
constexpr uint32_t buttonSelectedAfter = 0x7985e5bc;
constexpr uint32_t buttonSelectedFirst = HomeUi::pressClip;
constexpr uint32_t frameDeselected = resource::scene::clip::disappear;
constexpr uint32_t frameSelectedAfter = resource::scene::clip::appear;
constexpr uint32_t frameSelectedFirst = resource::scene::clip::shown;
// A frame on this clip has finished leaving, so selectArea may hide it without cutting a running
// animation short.
constexpr uint32_t frameIdle = resource::scene::clip::gone;

// Area panel.
constexpr uint32_t nameMesh = 0x561e5b12;
constexpr uint32_t stakeMesh = 0x79558200;
constexpr uint32_t requiredMesh = 0x5d8c6be9;
constexpr uint32_t requiredCaptionMesh = 0x3eeb5194;
constexpr uint32_t privateCaptionMesh = 0x6ec53a8b;
constexpr uint32_t ruleLabelNode = 0x20597134;
constexpr uint32_t ruleLabelMesh = 0x36a9354d;
constexpr uint32_t noticeNodes[] = { 0x54cbcd89, 0x26ad5d83 };
constexpr uint32_t normalModeNode = 0x07166b30;
constexpr uint32_t privateModeNode = 0x7ad6d505;
constexpr uint32_t ruleFlagNode = 0x78897c4b;
constexpr uint32_t plainRuleNode = 0x207cc384;
constexpr uint32_t privateRuleNode = 0x461c2492;
constexpr uint32_t modeSwitchNode = 0x5ca83c0a;
constexpr uint32_t modeSwitchRefusedClip = 0x4a2313ce;
constexpr uint32_t groupWithoutAreaRankings = 2;

// Modes 1 to 3 are private. Mode 0 is the normal game, and a negative mode or one above 3 is
// treated as normal too.
bool isPrivateMode(int32_t mode)
{
    return mode >= 1 && mode <= 3;
}

// Tolerates a missing node, so callers can pass a findObject result straight in. The qualified
// call reaches the one-argument setter for the whole node, whereas the two-argument setVisible
// used elsewhere here switches a single look or mesh by its id.
void setObjectVisible(const std::shared_ptr<zek::cluster::ClusterObject>& object, bool visible)
{
    if (object) {
        object->zek::render::Renderable::setVisible(visible);
    }
}

// Sets the comment of an event comment node, scrolling, or clears it.
void showComment(
    const std::shared_ptr<zek::cluster::ClusterObject>& node, bool visible, const std::string& comment)
{
    if (!node) {
        return;
    }
    node->zek::render::Renderable::setVisible(visible);
    if (const auto mesh
        = std::dynamic_pointer_cast<text::TextMeshObject>(node->findTextMeshObject(commentMesh))) {
        // Hiding the comment also stops the scrolling and empties the text, so an ended event
        // leaves no old comment behind in the mesh.
        mesh->setMarquee(visible);
        mesh->setText(visible ? comment : std::string());
    }
}

} // namespace

// --- per-area rules

uint32_t HomeUi::getSelectedArea() const
{
    // Area 0 stands for three cases: the first table row, no selection yet, and a button that
    // areaOfButton doesn't know. Callers use the result directly as an index into homeAreaTable,
    // and those that must tell "nothing selected" apart test m_selectedAreaButton themselves, as
    // applyAccountKind does.
    if (!m_selectedAreaButton) {
        return 0;
    }
    return areaOfButton(m_selectedAreaButton->getId()).value_or(0);
}

int32_t HomeUi::getSelectedAreaGameMode() const
{
    const auto client = getClient();
    // Without a client the mode reads as 0, which the panel and the start button treat as the
    // normal game.
    return client ? client->getAreaGameMode(static_cast<int32_t>(getSelectedArea())) : 0;
}

bool HomeUi::isAreaOpen(uint32_t area) const
{
    const auto client = getClient();
    // Without a client an area counts as closed, so the list shows its locked look and the panel
    // disables the start button.
    if (!client) {
        return false;
    }
    const auto event = client->getEventArea();
    // The namespace qualifier is required: inside this member the plain name would find
    // HomeUi::isAreaOpen itself, not the free function that holds the rule. The same applies to
    // the other home_v2:: calls in these members.
    return home_v2::isAreaOpen(
        area, [&client](int32_t id) { return client->isAchieved(id); }, { event.area, event.open });
}

bool HomeUi::isEventArea(uint32_t area) const
{
    const auto client = getClient();
    if (!client) {
        return false;
    }
    const auto event = client->getEventArea();
    return home_v2::isEventArea(area, { event.area, event.open });
}

std::shared_ptr<server::Config> HomeUi::getAreaConfig(uint32_t area)
{
    // Configurations are created on first use and kept for the life of the home UI. Clamping the
    // key gives areas at or beyond kHomeAreaCount one common slot, which bounds the map at
    // kHomeAreaCount + 1 entries. A failed creation leaves the slot empty, so the next call tries
    // again.
    auto& slot = m_areaRules[static_cast<int32_t>(std::min(area, kHomeAreaCount))];
    if (!slot) {
        slot = server::Config::create(area);
    }
    return slot;
}

bool HomeUi::isModeSwitchAllowed(uint32_t area)
{
    const auto client = getClient();
    const auto preset = getAreaConfig(area);
    // Needs both the client, for the achievements, and the area's configuration; if either is
    // missing the switch is refused.
    return client && preset
        && home_v2::isModeSwitchAllowed([&client](int32_t id) { return client->isAchieved(id); }, *preset);
}

bool HomeUi::hasAreaRuleFlag(uint32_t area)
{
    const auto preset = getAreaConfig(area);
    return preset && home_v2::hasAreaRuleFlag(*preset);
}

// The ranks are ordered so that callers can test them with >= against a row's minimumRank: a pro
// account (3) also sees what a guest (1) sees. The type is matched exactly, including case, and an
// unknown type ranks like a missing user.
uint32_t HomeUi::ownAccountRank() const
{
    const auto own = getOwnUser();
    if (!own) {
        return 0;
    }
    const std::string type = own->getType();
    if (type == "dev" || type == "qa") {
        return 4;
    }
    if (type == "pro") {
        return 3;
    }
    if (type == "masked") {
        return 2;
    }
    if (type == "guest") {
        return 1;
    }
    return 0;
}

// --- area list

void HomeUi::refreshAreaList()
{
    const auto client = getClient();
    // The client remembers the area between visits; without a client the list starts on area 0.
    refreshAreaList(client ? client->getCurrentArea() : 0);
}

// Brings the marks of the whole list up to date first and moves the selection last. An area that
// is already selected returns early from selectArea, so in that case the marks change but the
// panel is not rebuilt here.
void HomeUi::refreshAreaList(int32_t selected)
{
    const auto client = getClient();
    const auto event = client ? client->getEventArea() : client::WebService::EventArea {};
    // Achievement id 0 in the table means the row has no such mark, so it must never be looked up.
    // Without a client no mark is earned.
    const auto achieved = [&client](int32_t id) { return client && id != 0 && client->isAchieved(id); };
    for (uint32_t area = 0; area < kHomeAreaCount; ++area) {
        const HomeArea& row = homeAreaTable[area];
        const bool open = isAreaOpen(area);
        const bool eventArea = isEventArea(area);
        const std::string comment = eventArea ? event.comment : std::string();
        const bool mark1 = achieved(row.firstMarkAchievement);
        const bool mark2 = achieved(row.secondMarkAchievement);
        if (const auto button = findObject(row.button)) {
            button->setVisible(openLook, open);
            button->setVisible(lockedLook, !open);
            // The second mark replaces the first: with both achievements earned, the first is
            // hidden and the second shown, so the two never overlap.
            button->setVisible(firstMark, mark1 && !mark2);
            button->setVisible(secondMark, mark2);
        }
        if (const auto frame = findObject(row.frame)) {
            frame->setVisible(openLook, open);
            frame->setVisible(lockedLook, !open);
        }
        if (row.eventBadge != 0) {
            setObjectVisible(findObject(row.eventBadge), eventArea && open);
        }
        if (row.openComment != 0) {
            // A row may have two comment nodes, one for the open and one for the closed state. The
            // event's comment goes to the one that matches and the other is cleared; an empty
            // comment hides both.
            showComment(findObject(row.openComment), !comment.empty() && eventArea && open, comment);
        }
        if (row.closedComment != 0) {
            showComment(findObject(row.closedComment), !comment.empty() && eventArea && !open, comment);
        }
    }
    // The sign test comes before the cast, because -1 cast to unsigned would become a huge number.
    // A value outside the table leaves the current selection alone.
    if (selected >= 0 && static_cast<uint32_t>(selected) < kHomeAreaCount) {
        if (const auto button = findObject(homeAreaTable[static_cast<uint32_t>(selected)].button)) {
            selectArea(button);
        }
    }
}

// Moves the selection in a fixed order: deselect clips on the old nodes, new members, clips on the
// new nodes, hiding of the rest, the panel, the client's record, then the account filter. That
// last step may call back into this method with a fallback button, so the area selected on return
// can differ from the one passed in, and the result is still true.
bool HomeUi::selectArea(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    if (button == m_selectedAreaButton) {
        return false;
    }
    // Must be read before m_selectedAreaButton is assigned below, since afterwards there is always
    // a selection.
    const bool first = !m_selectedAreaButton;
    if (m_selectedAreaButton) {
        m_selectedAreaButton->playAnimation(buttonDeselected);
    }
    if (m_selectedAreaFrame) {
        m_selectedAreaFrame->playAnimation(frameDeselected);
    }
    if (button) {
        m_selectedAreaButton = button;
        // The bound check covers buttons with fewer than two mesh objects.
        for (const size_t index : { size_t { 1 }, size_t { 0 } }) {
            if (index < button->meshObjectCount()) {
                button->getMeshObject(index)->zek::render::Renderable::setVisible(true);
            }
        }
        // Depends on m_selectedAreaButton already holding the new button, because the area is
        // derived from it. Frame and label may come back null, which the code below allows for.
        const uint32_t area = getSelectedArea();
        m_selectedAreaFrame = findObject(homeAreaTable[area].frame);
        m_selectedAreaLabel = findObject(homeAreaTable[area].label);
        button->playAnimation(first ? buttonSelectedFirst : buttonSelectedAfter);
        if (m_selectedAreaFrame) {
            m_selectedAreaFrame->playAnimation(first ? frameSelectedFirst : frameSelectedAfter);
            m_selectedAreaFrame->zek::render::Renderable::setVisible(true);
        }
        setObjectVisible(m_selectedAreaLabel, true);
        for (const HomeArea& row : homeAreaTable) {
            const auto frame = findObject(row.frame);
            // A frame is hidden only when it plays nothing or has reached the gone clip. The
            // previous selection's frame has just been given its disappear clip, so it stays
            // visible to play it out; labels have no such clip here and are hidden at once.
            if (frame && frame != m_selectedAreaFrame
                && (frame->currentAnimationId() == 0 || frame->currentAnimationId() == frameIdle)) {
                frame->zek::render::Renderable::setVisible(false);
            }
            const auto label = findObject(row.label);
            if (label && label != m_selectedAreaLabel) {
                label->zek::render::Renderable::setVisible(false);
            }
        }
        const auto client = getClient();
        // An area that does not allow the mode switch may still have a non-zero mode stored with
        // the client. It is set back to 0 before updateAreaPanel reads the mode, otherwise the
        // panel would show private fees for that area.
        if (client && !isModeSwitchAllowed(area)
            && client->getAreaGameMode(static_cast<int32_t>(area)) != 0) {
            client->setAreaGameMode(static_cast<int32_t>(area), 0);
        }
        updateAreaPanel(first, false);
    }
    if (const auto client = getClient()) {
        client->setArea(static_cast<int32_t>(getSelectedArea()));
    }
    // Switches tabs and buttons to the new area's group, and moves the selection on if the
    // account's rank is too low for it.
    applyAccountKind();
    return true;
}

// Rebuilds the panel from the selected area, its mode and the user's progress. `first` picks the
// label clip for an opening selection; `keepLabel` leaves the rule label untouched, which suits a
// mode switch because the label depends on the area alone.
void HomeUi::updateAreaPanel(bool first, bool keepLabel)
{
    const uint32_t area = getSelectedArea();
    const auto& info = framework::getAreaInfo(area);
    const auto& mode = server::getGameModeInfo(area);
    const auto context = getContext();
    const bool privateMode = isPrivateMode(getSelectedAreaGameMode());
    const bool open = isAreaOpen(area);
    const bool ruleFlag = hasAreaRuleFlag(area);
    const bool switchable = isModeSwitchAllowed(area);
    const bool enteredNormal = context && context->getOption().isAlreadyEnterNormalBattle.load();
    const bool milestone = hasMilestone();
    // The notice is for users who have the milestone and may switch modes here, but whose option
    // does not yet record a normal battle. Without a context the option counts as unset, so the
    // notice can still show.
    const bool notice = milestone && !enteredNormal && switchable;

    if (const auto panel = findObject(areaPanelNode)) {
        panel->setText(getText(info.nameTextId), nameMesh);
        panel->setText(formatNumber(tov::Bignum(mode.c1)) + "<G>", stakeMesh);
        // Private games are always priced in stones. Otherwise only the low byte is tested, so
        // 0x100 would still mean <G>. The icon and the suffix both follow this one flag and so
        // cannot disagree.
        const bool inStones = privateMode || (mode.c3 & 0xff) != 0;
        // A private game costs the same fixed number of stones in whichever area it is started.
        const tov::Bignum fee(privateMode ? kPrivateGameStones : mode.c2);
        panel->setVisible(stoneIconMesh, inStones);
        panel->setText(formatNumber(fee) + (inStones ? "<個>" : "<G>"), feeMesh);
        // A private game has no asset requirement to show, so its own caption takes the place of
        // the requirement and its caption. enterPrivateArea matches this by checking stones alone.
        if (privateMode) {
            panel->setVisible(requiredCaptionMesh, false);
            panel->setVisible(requiredMesh, false);
            panel->setVisible(privateCaptionMesh, true);
        } else {
            panel->setText(formatNumber(tov::Bignum(mode.c4)) + "<G>", requiredMesh);
            panel->setVisible(requiredCaptionMesh, true);
            panel->setVisible(requiredMesh, true);
            panel->setVisible(privateCaptionMesh, false);
        }
    }
    if (!keepLabel) {
        if (const auto label = findObject(ruleLabelNode)) {
            if (info.label != nullptr) {
                label->zek::render::Renderable::setVisible(true);
                label->setText(info.label, ruleLabelMesh);
                label->playAnimation(first ? enabledClip : frameSelectedAfter);
            } else {
                label->zek::render::Renderable::setVisible(false);
                // Areas without a label also have the text emptied, so the previous area's label
                // does not linger in the hidden node.
                label->setText("", ruleLabelMesh);
            }
        }
    }
    for (const uint32_t node : noticeNodes) {
        setObjectVisible(findObject(node), notice);
    }
    setObjectVisible(findObject(normalModeNode), !privateMode);
    setObjectVisible(findObject(privateModeNode), privateMode);
    setObjectVisible(findObject(ruleFlagNode), ruleFlag);
    // Of the rule-flag, plain and private rule nodes exactly one is visible: the flag wins in
    // either mode, and without it the mode decides. For example, a private mode with the flag set
    // shows the flag node and hides the private rule node.
    setObjectVisible(findObject(plainRuleNode), !ruleFlag && !privateMode);
    setObjectVisible(findObject(privateRuleNode), privateMode && !ruleFlag);
    if (const auto modeSwitch = findObject(modeSwitchNode)) {
        // The milestone decides whether the switch is seen, the area's rule whether it looks
        // enabled. A visible but disabled switch still answers a click, with the refusal dialog of
        // switchGameMode.
        modeSwitch->zek::render::Renderable::setVisible(milestone);
        const uint32_t clip = switchable ? enabledClip : disabledClip;
        // Avoids restarting a clip the switch is already on when the panel is refreshed.
        if (modeSwitch->currentAnimationId() != clip) {
            modeSwitch->playAnimation(clip);
        }
    }
    if (const auto start = findObject(startButton)) {
        start->setVisible(lockMesh, !open);
        start->setVisible(openMesh, open);
        start->playAnimation(open ? enabledClip : disabledClip);
    }
    if (const auto offered = findObject(receivedOffersNode)) {
        offered->playAnimation(open && info.flagB != 0 ? enabledClip : disabledClip);
    }
    setObjectVisible(findObject(areaRankingsButton), homeAreaTable[area].group != groupWithoutAreaRankings);
}

// Limits the list to what the account's rank may see. It works in two parts: move off an area the
// rank does not reach, then show the tabs and buttons of the current group.
void HomeUi::applyAccountKind()
{
    const uint32_t rank = ownAccountRank();
    const uint32_t area = getSelectedArea();
    const uint32_t group = homeAreaTable[area].group;
    // Both the area's and its group's minimum must be met. With no button selected there is
    // nothing to move away from, and the tabs are laid out for the group of row 0.
    if (m_selectedAreaButton
        && (rank < homeAreaTable[area].minimumRank || rank < areaGroupTable[group].minimumRank)) {
        // The fallback is always visible at rank 0, so this settles in one step.
        const uint32_t fallback = area == 27 ? 1 : 0;
        if (const auto button = findObject(homeAreaTable[fallback].button);
            button && button != m_selectedAreaButton) {
            // selectArea ends by calling this method again for the fallback area, and that inner
            // call sets the tabs and buttons. Returning here keeps the stale area and group read
            // above from overwriting its result.
            selectArea(button);
            return;
        }
    }
    for (uint32_t index = 0; index < kAreaGroupCount; ++index) {
        const AreaGroup& row = areaGroupTable[index];
        // The current group's tab is hidden and its current-group node, where the table has one,
        // appears instead; other tabs need the rank.
        setObjectVisible(findObject(row.tab), index != group && rank >= row.minimumRank);
        if (row.currentGroupNode != 0) {
            setObjectVisible(findObject(row.currentGroupNode), index == group);
        }
    }
    for (const HomeArea& row : homeAreaTable) {
        setObjectVisible(findObject(row.button), row.group == group && rank >= row.minimumRank);
    }
}

// --- area choice

void HomeUi::onAreaClick(const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    const uint32_t id = object->getId();
    // Clicking the button that is already selected stays silent, because selectArea returns false
    // for it.
    if (areaOfButton(id)) {
        if (selectArea(object)) {
            playSound(selectSound);
        }
        return;
    }
    for (const AreaGroup& group : areaGroupTable) {
        if (group.tab == id) {
            playSound(selectSound);
            object->playAnimation(pressClip);
            // A tab opens its group by selecting the group's first button; the change of visible
            // tabs and buttons then follows from applyAccountKind. An id that is neither a button
            // nor a tab is ignored.
            if (const auto first = findObject(group.firstButton)) {
                selectArea(first);
            }
            return;
        }
    }
}

void HomeUi::switchGameMode(const std::shared_ptr<zek::cluster::ClusterObject>& /*object*/)
{
    const uint32_t area = getSelectedArea();
    const auto modeSwitch = findObject(modeSwitchNode);
    if (isModeSwitchAllowed(area)) {
        if (modeSwitch) {
            modeSwitch->playAnimation(pressClip);
        }
        playSound(buttonSound);
        if (const auto client = getClient()) {
            client->toggleAreaGameMode(static_cast<int32_t>(area));
        }
        // The toggle has to come first, since the panel reads the mode back from the client. The
        // rule label is kept because the area has not changed.
        updateAreaPanel(false, true);
        return;
    }
    if (modeSwitch) {
        modeSwitch->playAnimation(modeSwitchRefusedClip);
    }
    playSound(buttonSound);
    if (const auto scene = getSight()) {
        // The dialog's parameter is the name of the area that refuses the switch.
        scene->showDialogWithParams(
            area_dialog::noModeSwitch, { getText(framework::getAreaInfo(area).nameTextId) }, 0);
    }
}

void HomeUi::showAreaInformation()
{
    // The common preamble first, then the area's own description.
    const auto& info = framework::getAreaInfo(getSelectedArea());
    const std::string text = getText(area_text::descriptionSuffix) + getText(info.secondTextId);
    if (const auto scene = getSight()) {
        scene->showDialogWithParams(area_dialog::areaInformation, { text }, 0);
    }
}

// A snapshot for the entry checks. Without a client or an own user it keeps its default values.
// The money comes from the user record, but the stones come from the client's count of those still
// available.
Holdings HomeUi::holdings() const
{
    Holdings held;
    const auto client = getClient();
    const auto own = client ? client->getOwnUser() : nullptr;
    if (!own) {
        return held;
    }
    held.hasOwnUser = true;
    held.money = own->getMoney();
    held.availableStones = client->getRemainingOfferStones();
    return held;
}

std::shared_ptr<platform::TextEntry> HomeUi::makeTextEntry(
    std::string message, std::string caption, std::string value)
{
    // A maker set through setTextEntryMaker takes over completely; the platform's prompt is used
    // only while none is set.
    if (m_textEntryMaker) {
        return m_textEntryMaker(std::move(message), std::move(caption), std::move(value));
    }
    return platform::makeTextEntry(std::move(message), std::move(caption), std::move(value));
}

void HomeUi::showTextEntry(uint32_t titleText, uint32_t messageText,
    std::function<void(bool accepted, const std::string& text)> answer)
{
    // Mind the order: this method takes the title first, while makeTextEntry takes the message
    // first and the title as its caption.
    const auto entry = makeTextEntry(getText(messageText), getText(titleText), std::string());
    const auto context = getContext();
    if (!entry || !context) {
        // Nothing is shown in this case and the answer callback is never run, so callers must not
        // rely on getting a reply.
        return;
    }
    entry->maxLength = area_text::entryLengthLimit;
    // The callers' answers capture a plain `this`. Holding the home UI weakly lets it be destroyed
    // while the prompt is open, and a result that arrives afterwards is dropped instead of
    // reaching a dead object.
    entry->onResult = [weak = std::weak_ptr<HomeUi>(self()), answer = std::move(answer)](
                          bool accepted, const std::string& text) {
        if (weak.lock()) {
            answer(accepted, text);
        }
    };
    entry->show(context);
}

std::optional<std::string> HomeUi::dailyKey(uint32_t area) const
{
    const auto context = getContext();
    if (!context || !m_dailyCodes) {
        return std::nullopt;
    }
    // The date comes from the context's clock rather than a direct system call, so the code
    // follows whatever time the context reports.
    const auto date = localDateOf(static_cast<std::time_t>(context->nowSeconds()));
    if (!date) {
        return std::nullopt;
    }
    return home_v2::dailyKey(area, *date, *m_dailyCodes);
}

void HomeUi::startSelectedArea(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    const uint32_t area = getSelectedArea();
    // The daily code is tested before the game mode, so an area that needs one goes through
    // checkAreaCode to the normal enterArea and does not take the private route.
    if (needsDailyCode(area)) {
        playSound(buttonSound);
        button->playAnimation(pressClip);
        showTextEntry(area_text::codeEntryTitle, area_text::codeEntryMessage,
            [this, area, button](
                bool accepted, const std::string& text) { checkAreaCode(accepted, text, area, button); });
        return;
    }
    if (isPrivateMode(getSelectedAreaGameMode())) {
        enterPrivateArea(button);
    } else {
        enterArea(button);
    }
}

void HomeUi::checkAreaCode(bool accepted, const std::string& text, uint32_t area,
    const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    if (!accepted) {
        return;
    }
    // The key is worked out when the answer arrives, not when the prompt opened: a prompt opened
    // at 23:59 and answered at 00:01 is compared with the new day's code. No key at all is
    // reported like a wrong code, and the comparison is exact, without trimming or case folding.
    const auto key = dailyKey(area);
    if (key && text == *key) {
        enterArea(button);
        return;
    }
    showTextDialog(getText(area_text::wrongCodeMessage), getText(area_text::wrongCodeTitle), 0);
}

// Checks the user's holdings locally and sends the game request only if both checks pass. Both use
// the same snapshot, so they judge the same amounts.
void HomeUi::enterArea(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    const uint32_t area = getSelectedArea();
    const auto& mode = server::getGameModeInfo(area);
    const Holdings held = holdings();
    const auto context = getContext();
    const auto scene = getSight();
    if (!context || !scene) {
        return;
    }
    // The order sets which refusal is seen: a user who fails both checks gets the asset dialog
    // alone, because the loop leaves at the first failure.
    for (const EntryCheck& check : { checkAssets(area, mode, held), checkFee(area, mode, held) }) {
        if (check.passed) {
            continue;
        }
        // A check can fail with dialog type 0; the entry is then refused without a message.
        if (check.dialogType != 0) {
            scene->showDialogWithParams(
                check.dialogType, entryDialogParameters(check, context->getTextManager()), 0);
        }
        return;
    }
    // Recorded only once the checks have passed, so a refused start leaves the earlier button in
    // place.
    m_pressedButton = button;
    scene->requestAreaGame(static_cast<int32_t>(area));
}

void HomeUi::enterPrivateArea(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    // Stones are the sole condition here; money and the area's asset limits are not looked at.
    const StoneCheck check = checkPrivateAreaStones(holdings().availableStones);
    if (!check.passed) {
        scene->showDialogWithParams(check.dialogType, stoneDialogParameters(check), 0);
        return;
    }
    m_pressedButton = button;
    scene->requestAreaGameMode1(static_cast<int32_t>(getSelectedArea()));
}

void HomeUi::enterDesk(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    // The stones are checked before the prompt, so a user who cannot pay is told at once instead
    // of after typing a desk id.
    const StoneCheck check = checkDeskStones(holdings().availableStones);
    if (!check.passed) {
        scene->showDialogWithParams(check.dialogType, stoneDialogParameters(check), 0);
        return;
    }
    showTextEntry(area_text::deskEntryTitle, area_text::deskEntryMessage,
        [this, button](bool accepted, const std::string& deskId) {
            // Confirming an empty id counts as a cancel: no request and no dialog.
            if (!accepted || deskId.empty()) {
                return;
            }
            m_pressedButton = button;
            // The scene is fetched again rather than captured, so an open prompt does not keep it
            // alive and an answer after it has gone sends nothing.
            if (const auto held = getSight()) {
                held->requestDeskGame(deskId);
            }
        });
}

} // namespace kren::home_v2
