// The home dialogs' shared event gate, texts and list.
// Threads: the frame thread only.

#include "kren/home/HomeDialog.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "kren/event/Event.h"
#include "kren/home/IHomeUi.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/ui/WindowLayout.h"

namespace kren::home {

namespace {

constexpr zek::util::Duration pressDelay { 0.2, 1.0 };

} // namespace

// The base class is built from the owner's UI manager, so the owner must not be null.
HomeDialog::HomeDialog(IHomeUi* owner)
    : ui::UiLevel(owner->getUiManager())
    , m_owner(owner)
{
}

void HomeDialog::dispatchEvent(std::shared_ptr<zek::event::Event> event)
{
    if (isOpenBitSet()) {
        ui::UiLevel::dispatchEvent(std::move(event));
    }
}

// The nodes get the event first, then the caller. The result is empty for a closed dialog or a
// null event, so callers need to test `event` alone. The dialog must be owned by a shared pointer,
// as `shared_from_this` requires.
HomeDialog::OpenEvent HomeDialog::passToNodes(const std::shared_ptr<zek::event::Event>& event)
{
    if (!isOpenBitSet() || !event) {
        return {};
    }
    OpenEvent open { shared_from_this(), nullptr };
    // The qualified call skips the dialogs' own `onEvent`, which would lead straight back here.
    zek::level::LevelNode::onEvent(event);
    open.event = std::dynamic_pointer_cast<event::Event>(event);
    return open;
}

void HomeDialog::setTitleAndHeader(uint32_t headerFirstText, uint32_t headerSecondText)
{
    ui::window::setTitle(*this);
    ui::window::setCaption(*this, headerFirstText, headerSecondText);
}

void HomeDialog::afterPressDelay(std::function<void()> action)
{
    const auto scene = m_owner->getSight();
    if (!scene) {
        return;
    }
    // The action may use the dialog: it runs only while the dialog lives.
    const auto weak = weak_from_this();
    scene->blockingTimers().addTimer(pressDelay, [weak, action = std::move(action)] {
        // `alive` holds the dialog for the whole call, so a `this` captured by the action stays
        // valid until it returns.
        if (const auto alive = weak.lock()) {
            action();
        }
    });
}

// The button must not be null; the dialogs check the clicked object before they call this.
void HomeDialog::closeAfterPress(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    playSound(resource::effect::dialogNoOrClose);
    button->playAnimation(ui::window::pressClip);
    if (const auto cluster = findLevelClusterOf(button)) {
        cluster->clearObject();
    }
    afterPressDelay([this] { close(); });
}

void HomeDialog::close()
{
    zek::level::LevelNode::close();
    releaseContents();
    // The bit is cleared before the scene is told, so the dialog already refuses events when
    // `onWindowClosed` runs.
    setOpenBit(false);
    if (const auto scene = m_owner->getSight()) {
        scene->onWindowClosed();
    }
}

} // namespace kren::home
