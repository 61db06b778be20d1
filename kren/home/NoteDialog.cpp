// The note dialog: rows built from the note reply, clicks on rows and close buttons, the note actions.
// Threads: the frame thread only.

#include "kren/home/NoteDialog.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "kren/client/records/Note.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/home/IHomeUi.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/DateFormat.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/ui/WindowLayout.h"
#include "tov/bignum.h"

#include <algorithm>

namespace kren::home {

namespace {

constexpr uint32_t headerFirstText = 0x4b82485d;
constexpr uint32_t headerSecondText = 0x34d9c97b;
constexpr uint32_t rowAddedClip = resource::scene::clip::shown;
constexpr uint32_t actionSound = resource::effect::buttonOrHintOn;
constexpr int32_t albumDialogKind = 4;
constexpr int32_t achievementDialogKind = 8;
constexpr int32_t textDialogKind = 7;

constexpr std::string_view amountTag = "<G>";
constexpr std::string_view countSuffix = "個";

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix.
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

NoteDialog::NoteDialog(IHomeUi* owner)
    : HomeDialog(owner)
{
}

NoteDialog::~NoteDialog() = default;

// The bit is set before the request, since the notes come back as an event and `passToNodes` lets
// none through while it is clear. The list is looked up before the request too, as `onNotes`
// builds rows only if it has one.
void NoteDialog::open()
{
    setOpenBit(true);
    layout();
    zek::level::LevelNode::open();
    setTitleAndHeader(headerFirstText, headerSecondText);
    m_scroll = ui::window::findList(*this);
    if (const auto client = m_owner->getClient()) {
        client->requestNotes();
    }
}

void NoteDialog::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto [keep, generic] = passToNodes(event);
    if (!generic) {
        return;
    }
    if (generic->kind == event::Event::click) {
        onClick(*generic);
    } else if (generic->kind == event::Event::notesLoaded && generic->notebook) {
        onNotes(*generic->notebook);
    }
}

void NoteDialog::onNotes(const client::Notebook& notebook)
{
    // The old rows go even without a scroll list, so `m_rows` never mixes notes of two replies.
    m_rows.clear();
    if (m_scroll) {
        m_scroll->clearItems();
        float y = m_scroll->getViewSize().y;
        const size_t shown = std::min(notebook.size(), maxRows);
        for (size_t i = 0; i < shown; ++i) {
            // An empty entry takes no height, so the rows around it close up. It still counts
            // towards `maxRows`.
            if (notebook[i]) {
                addRow(notebook[i], y);
                y -= rowHeight;
            }
        }
        // With a view height of 480 and 12 notes, y ends at 480 - 576 = -96, the lower scroll
        // limit. With 5 notes it ends at 240 and the limit stays 0.
        m_scroll->scrollMin = { 0.0f, std::min(0.0f, y) };
    }
    if (const auto client = m_owner->getClient()) {
        // The date is the whole notebook's, so notes beyond `maxRows` are marked as seen as well.
        client->setNoteMarker(notebook.getLatestDate());
    }
}

// Looks for the two characters backslash and n as the text carries them, not for a real line
// break. A detail of `ab\ncd` becomes "ab…", and one without the pair is returned whole. The
// result is not escaped yet; `addRow` does that.
std::string NoteDialog::shownDetail(const std::string& detail)
{
    const size_t cut = detail.size() >= 2 ? detail.find("\\n") : std::string::npos;
    if (cut == std::string::npos) {
        return detail;
    }
    return detail.substr(0, cut) + "…";
}

// Returns text that is ready for the mesh: what came from the note is escaped or goes through the
// number formatter, while the tags are added afterwards so that they stay markup. Escaping the
// result again would break them.
std::string NoteDialog::shownContent(const std::string& content)
{
    // The strict comparison asks for something before the tag: "1500<G>" gives the digits "1500",
    // while a bare "<G>" falls through and is escaped as plain text.
    if (content.size() > amountTag.size() && endsWith(content, amountTag)) {
        const std::string digits = content.substr(0, content.size() - amountTag.size());
        return text::formatLargeNumber(tov::Bignum(digits)) + std::string(amountTag);
    }
    // The suffix is 3 bytes long in UTF-8, so this too asks for at least one byte before it. "5個"
    // has 4 bytes and becomes "5<個>".
    if (content.size() > 3 && endsWith(content, countSuffix)) {
        return text::htmlEscape(content.substr(0, content.size() - countSuffix.size())) + "<"
            + std::string(countSuffix) + ">";
    }
    return text::htmlEscape(content);
}

// Needs a scroll list and a note that is not null; `onNotes` checks both. If the row object can't
// be created, the note gets no row and can't be clicked.
void NoteDialog::addRow(const std::shared_ptr<client::Note>& note, float y)
{
    const auto manager = getClusterManager();
    const auto row = manager ? manager->createObject(rowModel) : nullptr;
    if (!row) {
        return;
    }
    row->locator().setPosition({ 0.0f, y, 0.0f });
    row->setText(text::formatDateTime(note->date), dateMesh);
    const std::string detail = shownDetail(note->detail);
    const std::string content = shownContent(note->content);
    // These flags pick the row's style. An action without a detail is a link, or the achievement
    // style if its priority is 850; a note with neither such an action nor a detail is plain.
    const bool actionOnly = note->hasActionWithoutDetail();
    const bool hasDetail = note->hasDetail();
    const bool plain = !actionOnly && !hasDetail;
    const bool link = actionOnly && note->priority != achievementPriority;
    const bool achievement = actionOnly && note->priority == achievementPriority;
    row->setVisible(plainBrief, plain);
    row->setVisible(linkBrief, link);
    row->setVisible(achievementBrief, achievement);
    row->setVisible(detailBrief, hasDetail);
    row->setVisible(contentMesh, !note->content.empty());
    row->setVisible(detailLine, !note->detail.empty());
    row->setVisible(contentMark, !note->content.empty());
    const std::string brief = text::htmlEscape(note->brief);
    const uint32_t styled = plain ? plainBrief
        : link                    ? linkBrief
        : achievement             ? achievementBrief
                                  : detailBrief;
    // All four brief meshes are written: the chosen one gets the brief and the others are emptied,
    // so no text from the model remains in them.
    for (const uint32_t mesh : { plainBrief, linkBrief, achievementBrief, detailBrief }) {
        row->setText(mesh == styled ? brief : "", mesh);
    }
    if (!note->content.empty()) {
        // `shownContent` has already escaped this, unlike the detail below, which is escaped as it
        // is set.
        row->setText(content, contentMesh);
    }
    if (!note->detail.empty()) {
        row->setText(text::htmlEscape(detail), detailLine);
    }
    row->setVisible(newBadge, note->isUnread());
    row->playAnimation(rowAddedClip);
    ui::window::addToList(*m_scroll, row);
    m_rows.push_back({ note, row });
}

void NoteDialog::onClick(const event::Event& click)
{
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object) {
        return;
    }
    const uint32_t id = object->getId();
    if (id == rowModel) {
        const auto found = std::find_if(
            m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.object == object; });
        // A note without an action returns before the sound and the clip, so its row gives no sign
        // of being clickable.
        if (found == m_rows.end() || !found->note->hasAction()) {
            return;
        }
        playSound(actionSound);
        object->playAnimation(ui::window::rowPressClip);
        // The note goes with the timer: a list rebuilt meanwhile does not change it.
        afterPressDelay([this, note = found->note] { runNoteAction(*note); });
        return;
    }
    if (id == closeButtons[0] || id == closeButtons[1]) {
        closeAfterPress(object);
    }
}

// The first matching flag wins. A note with both the player flag and a detail opens the album, and
// the detail dialog is left for notes with none of the three flags.
void NoteDialog::runNoteAction(const client::Note& note)
{
    const auto context = getContext();
    if (!context) {
        return;
    }
    if ((note.flags & client::Note::kPlayerAction) != 0) {
        context->postOpenDialog(albumDialogKind, note.param);
    } else if ((note.flags & client::Note::kParamAction) != 0) {
        context->postOpenDialog(achievementDialogKind, note.param);
    } else if ((note.flags & client::Note::kGameAction) != 0) {
        // The record page takes the note's game id, whereas the two dialogs above take its
        // `param`.
        context->openGameRecordPage(note.gameId, 0);
    } else if (note.hasDetail()) {
        showNoteDetail(note);
    }
}

// Takes the full detail, not the cut form from `shownDetail`. A detail of "Hello" gives "Hello", a
// line break and the date in square brackets; the brief becomes the title.
std::pair<std::string, std::string> NoteDialog::detailTexts(
    const client::Note& note, const std::shared_ptr<framework::Context>& /*context*/)
{
    std::string body = text::htmlEscape(note.detail);
    body += '\n';
    body += '[';
    body += text::formatDateTime(note.date);
    body += ']';
    return { std::move(body), text::htmlEscape(note.brief) };
}

void NoteDialog::showNoteDetail(const client::Note& note)
{
    if (const auto context = getContext()) {
        auto texts = detailTexts(note, context);
        context->postOpenDialog(textDialogKind, std::move(texts.first), std::move(texts.second));
    }
}

void NoteDialog::releaseContents()
{
    m_rows.clear();
}

} // namespace kren::home
