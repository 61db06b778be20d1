// The home UI's four dialogs: made once with the home UI as their owner, their levels requested, and
// opened by the buttons and the dialog events.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "kren/client/records/UserInfo.h"
#include "kren/home/AlbumDialog.h"
#include "kren/home/NoteDialog.h"
#include "kren/home/OptionDialog.h"
#include "kren/home_v2/PlayerLevelUpDialog.h"

namespace kren::home_v2 {

// Each call makes new dialogs and adds them as children, so it should run once per home UI. The
// dialogs receive this object as owner through a plain pointer or reference, which does not keep
// it alive.
void HomeUi::makeDialogs()
{
    // Requests the level before the dialog joins the children, then returns it as the base type in
    // which the members store it.
    const auto load = [this](std::shared_ptr<ui::UiLevel> dialog, const char* path) {
        dialog->load(path);
        addChild(dialog);
        return dialog;
    };
    m_noteDialog = load(std::make_shared<home::NoteDialog>(this), home::NoteDialog::levelPath);
    m_albumDialog = load(std::make_shared<home::AlbumDialog>(this), home::AlbumDialog::levelPath);
    m_optionDialog = load(std::make_shared<home::OptionDialog>(this), home::OptionDialog::levelPath);
    m_levelUpDialog = load(std::make_shared<PlayerLevelUpDialog>(*this), PlayerLevelUpDialog::levelPath);
}

// The static cast does no type check: it relies on makeDialogs having stored a NoteDialog in this
// member. Before that the result is null, which is why openNotes tests it. The other three getters
// work alike.
std::shared_ptr<home::NoteDialog> HomeUi::noteDialog() const
{
    return std::static_pointer_cast<home::NoteDialog>(m_noteDialog);
}

std::shared_ptr<home::AlbumDialog> HomeUi::albumDialog() const
{
    return std::static_pointer_cast<home::AlbumDialog>(m_albumDialog);
}

std::shared_ptr<home::OptionDialog> HomeUi::optionDialog() const
{
    return std::static_pointer_cast<home::OptionDialog>(m_optionDialog);
}

std::shared_ptr<PlayerLevelUpDialog> HomeUi::levelUpDialog() const
{
    return std::static_pointer_cast<PlayerLevelUpDialog>(m_levelUpDialog);
}

void HomeUi::openNotes()
{
    if (const auto dialog = noteDialog()) {
        dialog->open();
    }
}

void HomeUi::openAlbum(uint32_t userId)
{
    if (const auto dialog = albumDialog()) {
        dialog->open(userId);
    }
}

void HomeUi::openOwnAlbum()
{
    // Passes 0 in place of a user id, so no own user record has to be loaded first.
    if (const auto dialog = albumDialog()) {
        dialog->open(0);
    }
}

void HomeUi::openOptions()
{
    if (const auto dialog = optionDialog()) {
        dialog->open();
    }
}

} // namespace kren::home_v2
