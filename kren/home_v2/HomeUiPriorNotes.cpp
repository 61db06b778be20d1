// The home UI's prior notes: the queue of notes the server wants shown at once, shown one at a time
// from the end of the reply (a level-up note in the level-up dialog, any other in a text dialog), each
// acknowledged when its dialog closes; then the level-up mark.
//
// The note acknowledged is always the one on screen: a reply that replaces the queue while a note is
// shown neither shows a second note over it nor lets the closing acknowledge a note never shown, and a
// text dialog with the same tag that is not the prior note's (a note's detail) acknowledges nothing.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/home/NoteDialog.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/PlayerLevelUpDialog.h"
#include "kren/resource/SceneIds.h"
#include "kren/ui/Dialog.h"

namespace kren::home_v2 {

namespace {

namespace clip = resource::scene::clip;

constexpr int32_t priorNoteMarkerKind = 1;
constexpr uint32_t levelUpMarkNode = 0x182dd4a5;
constexpr uint32_t levelUpMarkText = 0x4dc87c35;

} // namespace

void HomeUi::setPriorNotes(const std::vector<std::shared_ptr<client::Note>>& notes)
{
    const auto client = getClient();
    const int64_t marker = client ? client->getMarker(priorNoteMarkerKind).marker : 0;
    m_priorNotes = std::make_unique<std::vector<PriorNote>>();
    m_priorNotes->reserve(notes.size());
    for (const auto& note : notes) {
        if (note) {
            m_priorNotes->push_back({ note, note->date <= marker });
        }
    }
    // The note on screen stays until it is closed; its closing shows the next of the new list.
    if (!m_shownPriorNote) {
        showNextPriorNote();
    }
}

std::shared_ptr<client::Note> HomeUi::nextUnseenPriorNote()
{
    if (!m_priorNotes) {
        return nullptr;
    }
    for (auto entry = m_priorNotes->rbegin(); entry != m_priorNotes->rend(); ++entry) {
        if (!entry->seen) {
            return entry->note;
        }
    }
    m_priorNotes.reset();
    return nullptr;
}

void HomeUi::showNextPriorNote()
{
    if (hasError()) {
        return;
    }
    const auto note = nextUnseenPriorNote();
    if (!note) {
        updateLevelUpMark();
        return;
    }
    showPriorNote(note);
}

void HomeUi::showPriorNote(const std::shared_ptr<client::Note>& note)
{
    m_shownPriorNote = note;
    m_priorNoteDialog.reset();
    if (note->priority == levelUpNoteKind) {
        if (const auto dialog = levelUpDialog()) {
            dialog->open(note);
        }
        return;
    }
    if (const auto scene = getSight()) {
        const auto texts = home::NoteDialog::detailTexts(*note, getContext());
        m_priorNoteDialog = scene->showTextDialog(texts.first, texts.second, textDialogTag);
    }
}

bool HomeUi::isPriorNoteDialog(const std::shared_ptr<ui::Dialog>& dialog) const
{
    return dialog && m_shownPriorNote && dialog == m_priorNoteDialog.lock();
}

void HomeUi::acknowledgePriorNote()
{
    const auto note = std::move(m_shownPriorNote);
    m_shownPriorNote.reset();
    m_priorNoteDialog.reset();
    if (!note) {
        return;
    }
    if (const auto client = getClient()) {
        client->setPriorNoteMarker(note->date);
    }
    if (m_priorNotes) {
        for (auto& entry : *m_priorNotes) {
            if (entry.note == note || entry.note->date == note->date) {
                entry.seen = true;
            }
        }
    }
    showNextPriorNote();
}

void HomeUi::updateLevelUpMark()
{
    const auto client = getClient();
    if (!client || client->lacksMilestoneAchievement()) {
        return;
    }
    const auto own = getOwnUser();
    const client::PlayerLevelMaster* master = client->getPlayerLevelMaster();
    if (!own || !master || !master->isLevelReached(own->getLevel(), own->getLevelProgress())) {
        return;
    }
    const auto mark = findObject(levelUpMarkNode);
    if (mark && mark->currentAnimationId() == clip::gone) {
        mark->setText(getText(levelUpMarkText), 0);
        mark->playAnimation(clip::appear);
    }
}

} // namespace kren::home_v2
