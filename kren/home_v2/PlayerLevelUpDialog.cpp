// The level-up dialog: filled from the player-level master, closed by its close button once its
// opening clip has come to rest.
// Threads: the frame thread only.

#include "kren/home_v2/PlayerLevelUpDialog.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/event/ClosePlayerLevelUpDialogEvent.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/sight/Sight.h"
#include "kren/text/Markup.h"
#include "kren/ui/UiManager.h"

#include <charconv>
#include <string>

namespace kren::home_v2 {

PlayerLevelUpDialog::PlayerLevelUpDialog(HomeUi& home)
    : kren::home::HomeDialog(&home)
    , m_home(home)
{
}

PlayerLevelUpDialog::~PlayerLevelUpDialog() = default;

// The note is stored first because fill() and shownLevel() read it. With a null note the dialog
// still opens and plays its sound, but fill() returns at once and the texts stay as they were.
void PlayerLevelUpDialog::open(std::shared_ptr<client::Note> note)
{
    m_note = std::move(note);
    setOpenBit(true);
    layout();
    zek::level::LevelNode::open();
    fill();
    playSound(openSound);
}

int32_t PlayerLevelUpDialog::shownLevel() const
{
    if (m_note && !m_note->param.empty()) {
        int32_t level = 0;
        const char* begin = m_note->param.data();
        const char* end = begin + m_note->param.size();
        // No leading space or plus sign is accepted, and a value too large for int32_t is an
        // error. So "12" gives 12 and "-3" gives -3, while "+12" and "12a" fall through to the own
        // level.
        const auto [stop, error] = std::from_chars(begin, end, level);
        // A param that is not a whole decimal number counts as none.
        if (error == std::errc() && stop == end) {
            return level;
        }
    }
    const auto own = m_home.getOwnUser();
    return own ? own->getLevel() : 0;
}

void PlayerLevelUpDialog::fill()
{
    if (!m_note) {
        return;
    }
    const int32_t level = shownLevel();
    const auto client = m_home.getClient();
    const client::PlayerLevelMaster* master = client ? client->getPlayerLevelMaster() : nullptr;
    const auto entry = master ? master->find(level) : nullptr;
    // A level without a master entry changes nothing on either panel, though the dialog stays
    // open.
    if (!entry) {
        return;
    }
    if (const auto panel = findObject(levelPanel)) {
        // The name is escaped before it goes into the text, so that a < or & in it is shown and
        // not read as markup.
        panel->setText(
            text::replacePlaceholder(getText(titleText), 1, text::htmlEscape(entry->name)), titleMesh);
        panel->setText(getText(levelSecondText), secondMesh);
        // At most one tier holds: level 10 picks the first frame, 11 the second and 21 the third.
        // Level 0 or below picks none, so all three frames end up hidden.
        const bool tiers[3] = { level >= 1 && level <= 10, level >= 11 && level <= 20, level > 20 };
        for (size_t i = 0; i < 3; ++i) {
            panel->setVisible(tierFrames[i], true);
            panel->setHidden(tierFrames[i], !tiers[i]);
        }
    }
    if (const auto panel = findObject(rewardPanel)) {
        panel->setText(
            text::replacePlaceholder(getText(rewardText), 1, std::to_string(entry->reward)), rewardMesh);
        panel->setText(getText(rewardSecondText), secondMesh);
    }
}

void PlayerLevelUpDialog::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto [keep, generic] = passToNodes(event);
    if (generic && generic->kind == event::Event::click) {
        onClick(*generic);
    }
}

void PlayerLevelUpDialog::onClick(const event::Event& click)
{
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object || object->getId() != closeButton) {
        return;
    }
    // Not while the opening clip still runs.
    const auto panel = findObject(levelPanel);
    // Without the panel there is no clip to wait for, and the click closes the dialog.
    if (panel && panel->currentAnimationId() != restClip) {
        return;
    }
    playSound(closeSound);
    // The level is closed and the open bit cleared before the event is posted and the home scene
    // told, so onWindowClosed() runs with the dialog already closed. m_note is kept, so note()
    // still gives the announced note afterwards.
    zek::level::LevelNode::close();
    setOpenBit(false);
    if (const auto context = getContext()) {
        context->postEvent(std::make_shared<event::ClosePlayerLevelUpDialogEvent>());
    }
    if (const auto scene = m_home.getSight()) {
        scene->onWindowClosed();
    }
}

void PlayerLevelUpDialog::onUpdate(std::shared_ptr<zek::framework::Context> /*context*/)
{
    // Nothing per frame: the base level's update is not wanted here.
}

} // namespace kren::home_v2
