/*
 * Builds a message box around the screen point 640, 360 and takes it down again. The constructor
 * fixes the vertical scale before placing anything, so parts added later through placePart still
 * land on the stretched edges. A click goes from onEvent to onButton, which sets the result,
 * empties the pressed part's slot and calls close; after a yes button runCommand follows. An empty
 * slot in the part array means a part that is absent or already leaving, and the steps skip it.
 * Closing uses shared_from_this, so the dialog must be owned by a shared_ptr.
 */
#include "kren/ui/Dialog.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/WebTarget.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/InputLockGuard.h"
#include "kren/sight/Sight.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/UiManager.h"

#include <algorithm>

namespace kren::ui {

namespace {

namespace ids = resource::scene::dialog;

// Clips of the dialog cluster besides the common ones.
constexpr uint32_t appearWithoutBackground = 1346027946;
constexpr uint32_t leaveClip = 1197827744;
constexpr uint32_t closeWithoutBackground = 636271999;
// Together with appearWithoutBackground this tells close() that a part opened without background,
// so it gets the matching closing clip.
constexpr uint32_t openedWithoutBackground = 784323648;

// Offsets are signed: a positive one counts from the negative edge, a negative one from the
// positive edge, and 0 means the centre line.
struct PartPlace {
    uint32_t objectId;
    float x;
    float y;
    // Plays appearWithoutBackground in place of the common clip when the dialog has no background.
    bool specialOpen;
};

// The rows follow the part indices of Dialog, so both must change together. The single button and
// the yes button share one object id, which is why onButton treats a lone button as a yes.
constexpr PartPlace parts[Dialog::partCount] = {
    { ids::background, 0, 0, true },
    { ids::frame, 0, 0, false },
    { ids::title, 16, -55, false },
    { ids::messageList, 0, -79, false },
    { ids::closeButton, -35, -35, false },
    { ids::yesButton, 0, 40, false },
    { ids::yesButton, 136, 40, false },
    { ids::noButton, -136, 40, false },
};

// The dialog's design size: offsets are measured from its edges.
constexpr float halfWidth = 272.0f;
// Twice this is the 266 that verticalScale divides by; the two must agree or parts drift off the
// frame's edge.
constexpr float halfHeight = 133.0f;
constexpr float lineHeight = 29.0f;
constexpr float minimumScale = 1.0f;
constexpr float maximumScale = 560.0f / 266.0f;

} // namespace

// Three lines give 3 x 29 + 179 = 266, so up to three lines keep scale 1. Five lines give 324 /
// 266, about 1.22. Fourteen give 585, over the 560 limit, so from there on the frame stops growing
// and the message relies on the list's scroll range.
float Dialog::verticalScale(int32_t lineCount)
{
    const float scale = (static_cast<float>(lineCount) * lineHeight + 179.0f) / 266.0f;
    return std::clamp(scale, minimumScale, maximumScale);
}

Dialog::Dialog(std::weak_ptr<sight::Sight> owner, uint32_t type, int32_t lineCount, bool noBackground)
    : framework::Component(std::move(owner))
    , m_type(type)
    , m_lineCount(lineCount)
    , m_scale(1.0f, verticalScale(lineCount), 1.0f)
{
    // Set before the background is placed, because placePart reads the flag to choose the opening
    // clip.
    if (noBackground) {
        m_flags |= noBackgroundFlag;
    }
    placePart(background);
    placePart(frame);
    // placePart sets a position but no scale, so the stretch is applied here; a frame placed again
    // would need it again.
    if (m_parts[frame]) {
        m_parts[frame]->locator().setScale(m_scale);
    }
    placePart(closeButton);
}

Dialog::~Dialog() = default;

void Dialog::forEachChild(const ChildFunction&)
{
}

// Touches its own bit alone, so the background flag set by the constructor survives.
void Dialog::setStop(bool stop)
{
    m_flags = stop ? (m_flags | stopFlag) : (m_flags & ~stopFlag);
}

void Dialog::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto* ui = dynamic_cast<const event::Event*>(event.get());
    if (!ui || ui->kind != event::Event::click) {
        return;
    }
    if (const auto node = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(ui->node)) {
        onButton(node);
    }
}

// A bad index, a missing scene or manager, or a failed creation leaves the slot as it was, so
// callers test the slot before using it.
void Dialog::placePart(size_t index)
{
    if (index >= partCount) {
        return;
    }
    const auto owner = getSight();
    const std::shared_ptr<UiManager> manager = owner ? owner->getUiManager() : nullptr;
    if (!manager) {
        return;
    }
    std::shared_ptr<zek::cluster::ClusterObject> object = manager->createObject(parts[index].objectId);
    if (!object) {
        return;
    }
    float x = parts[index].x;
    float y = parts[index].y;
    // At scale 1 the close button's x of -35 becomes -35 + 272 = 237, so 877 on screen; the yes
    // button's 136 becomes 136 - 272 = -136, so 504. A zero offset is left alone and stays
    // centred.
    if (x > 0.0f) {
        x -= halfWidth * m_scale.x;
    } else if (x < 0.0f) {
        x += halfWidth * m_scale.x;
    }
    // The vertical scale moves these offsets with the frame. The close button's y of -35 gives 98
    // at scale 1, and about 127 with a five-line message.
    if (y > 0.0f) {
        y -= halfHeight * m_scale.y;
    } else if (y < 0.0f) {
        y += halfHeight * m_scale.y;
    }
    object->locator().setPosition({ 640.0f + x, 360.0f + y, 0.0f });
    const bool special = parts[index].specialOpen && (m_flags & noBackgroundFlag) != 0;
    object->playAnimation(special ? appearWithoutBackground : resource::scene::clip::appear);
    m_parts[index] = std::move(object);
}

void Dialog::setPartText(size_t index, const std::string& text)
{
    placePart(index);
    if (m_parts[index]) {
        m_parts[index]->setText(text, 0);
    }
}

void Dialog::setTitle(const std::string& text)
{
    setPartText(title, text);
}

void Dialog::setOneButton(const std::string& text)
{
    setPartText(singleButton, text);
}

void Dialog::setTwoButtons(const std::string& yesText, const std::string& noText)
{
    setPartText(yesButton, yesText);
    setPartText(noButton, noText);
}

// The constructor places the close button regardless of the row. Emptying the slot also keeps
// close() from playing a clip on it and onButton from matching it.
void Dialog::removeCloseButton()
{
    // A close button the row does not want leaves the screen at once.
    if (const auto button = std::exchange(m_parts[closeButton], nullptr)) {
        button->detach();
    }
}

// The message must have the line count given to the constructor, since the text height below comes
// from that count and not from the text. If the list or the text object can't be made, the dialog
// stays open without a message.
void Dialog::buildNodes(const std::string& message)
{
    placePart(messageList);
    const auto& listObject = m_parts[messageList];
    if (!listObject) {
        return;
    }
    const auto list = std::dynamic_pointer_cast<cluster::ScrollMeshObject>(
        listObject->findMeshObject(ids::messageListMesh, 0));
    if (!list) {
        return;
    }
    const auto owner = getSight();
    const std::shared_ptr<UiManager> manager = owner ? owner->getUiManager() : nullptr;
    std::shared_ptr<zek::cluster::ClusterObject> text
        = manager ? manager->createObject(ids::messageText) : nullptr;
    if (!text) {
        return;
    }
    const float viewHeight = list->getViewSize().y;
    float y = viewHeight - 12.0f;
    // When the text can't be set, the default position stays and the scroll range is left
    // untouched.
    if (text->setText(message, 0)) {
        const int32_t height = m_lineCount * static_cast<int32_t>(lineHeight) + 17;
        // Two lines are 2 x 29 + 17 = 75 high, so the text shifts by (104 - 75) / 2 = 14, rounded
        // down, to sit centred.
        if (height < 104) {
            y -= static_cast<float>((104 - height) / 2);
        } else {
            // Three lines reach exactly 104 and take this branch. Five lines are 162 high, so the
            // lower scroll limit is the view height minus 162.
            list->scrollMin = { 0.0f, viewHeight - static_cast<float>(height) };
        }
    }
    text->locator().setPosition({ 22.0f, y, 0.0f });
    list->addItem(text);
    // The list draws it, not the manager.
    text->detach();
    text->playAnimation(resource::scene::clip::appear);
    m_extra.push_back(std::move(text));
}

void Dialog::onButton(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    if (!node || m_closed) {
        return;
    }
    // Clicks on objects that aren't parts of this dialog, such as another dialog's buttons, end
    // here.
    const auto found = std::find(m_parts.begin(), m_parts.end(), node);
    if (found == m_parts.end()) {
        return;
    }
    // Closing drops the scene's reference; the dialog stays alive until its command has run.
    const auto keepAlive = shared_from_this();
    const uint32_t id = node->getId();
    const auto owner = getSight();
    if (id == ids::yesButton) {
        // Set before close(), so that the event's listeners and the callback already see the
        // answer.
        m_result = resultYes;
        if (owner) {
            owner->playSound(resource::effect::dialogYes, 1.0f);
        }
        node->playAnimation(leaveClip);
        // The slot is emptied before close(), which would otherwise replace the leaving clip with
        // the common closing clip.
        found->reset();
        close();
        // Runs last: the callback has finished before the command jumps, opens the shop or halts.
        runCommand();
    } else if (id == ids::noButton || id == ids::closeButton) {
        m_result = resultNo;
        if (owner) {
            owner->playSound(resource::effect::dialogNoOrClose, 1.0f);
        }
        node->playAnimation(leaveClip);
        found->reset();
        close();
    }
}

void Dialog::close()
{
    if (m_closed) {
        return;
    }
    // Set before anything is called, so a listener or callback that calls close() again returns at
    // once.
    m_closed = true;
    const auto keepAlive = shared_from_this();
    for (auto& part : m_parts) {
        if (!part) {
            continue;
        }
        // Read before playAnimation below changes it.
        const uint32_t current = part->currentAnimationId();
        const bool withoutBackground = current == appearWithoutBackground
            || current == openedWithoutBackground || current == closeWithoutBackground;
        if (!part->playAnimation(
                withoutBackground ? closeWithoutBackground : resource::scene::clip::disappear)) {
            // Without a closing clip the part would stay on screen: it leaves at once.
            part->detach();
        }
        part.reset();
    }
    const auto owner = getSight();
    if (owner) {
        owner->removeChild(this);
    }
    if (const auto context = getContext()) {
        context->dispatchEvent(std::make_shared<event::CloseDialogEvent>(
            std::static_pointer_cast<zek::framework::Component>(keepAlive)));
    }
    // Taken out of the member first, so the callback and what it captured are released once it has
    // run.
    if (const auto callback = std::exchange(m_callback, nullptr)) {
        callback();
    }
}

// An unknown command, including the default 0, does nothing, so a plain yes button just closes the
// dialog.
void Dialog::runCommand()
{
    const auto context = getContext();
    const auto owner = getSight();
    switch (m_command) {
    case DialogTable::Command::titleKeepingAccount:
        if (context) {
            context->jumpToTitle(false);
        }
        break;
    case DialogTable::Command::titleForgettingAccount:
        if (context) {
            context->jumpToTitle(true);
        }
        break;
    case DialogTable::Command::home:
        if (context) {
            context->jumpToHome();
        }
        break;
    case DialogTable::Command::shop:
        if (owner) {
            owner->openShop();
        }
        break;
    case DialogTable::Command::areaGame:
        if (owner) {
            owner->requestAreaGameInCurrentArea();
        }
        break;
    case DialogTable::Command::quit:
    case DialogTable::Command::quitToo:
    case DialogTable::Command::quitAlso:
        if (context) {
            sight::haltWithInputLock(*context);
        }
        break;
    case DialogTable::Command::installPage:
        if (context) {
            const auto& client = context->getClient();
            // A missing client or an empty address skips the page, but the game is halted either
            // way.
            if (client && !client->addresses().installPage.empty()) {
                framework::openWebTarget(context, client->addresses().installPage, "kreninstall");
            }
            sight::haltWithInputLock(*context);
        }
        break;
    default:
        break;
    }
}

} // namespace kren::ui
