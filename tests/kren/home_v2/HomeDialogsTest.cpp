// The home screen's prior notes and its note and album dialogs on the pack's own levels, through the
// home scene as the context makes it with the real client over the recording web service: which note
// is shown and acknowledged (and what the web service receives), the note rows and their actions, the
// album rows, thumbnails, piece masks and viewer, and the markers both lists set.

#include "HomeFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/AlbumList.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ClosePlayerLevelUpDialogEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/home/AlbumDialog.h"
#include "kren/home/NoteDialog.h"
#include "kren/home_v2/PlayerLevelUpDialog.h"
#include "kren/text/DateFormat.h"
#include "kren/text/Markup.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kren::client::Note;
using kren::home::AlbumDialog;
using kren::home::NoteDialog;

// A missing mesh yields "<no mesh>", so a text comparison fails with a readable value in place of
// a null dereference.
std::string textOf(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<no mesh>";
}

// A missing mesh counts as not visible. An EXPECT_TRUE on this therefore also proves that the mesh
// exists, while an EXPECT_FALSE passes for a mesh the object does not have.
bool isVisible(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return found && found->isVisible();
}

// The priority comes last here but third in the constructor, so that most tests can leave it at
// 100. The constructor's first argument is 0 for every note, so tests tell notes apart by their
// date and brief.
std::shared_ptr<Note> note(int64_t date, const std::string& brief, const std::string& detail = "",
    const std::string& content = "", const std::string& gameId = "", const std::string& param = "",
    int32_t priority = 100)
{
    return std::make_shared<Note>(0, date, priority, brief, detail, content, gameId, param);
}

// The scene's open text dialogs (tag 7).
std::vector<std::shared_ptr<kren::ui::Dialog>> textDialogs(krentest::HomeScreen& h)
{
    std::vector<std::shared_ptr<kren::ui::Dialog>> found;
    // The result keeps the scene's child order, and the tests index into it: with two dialogs
    // open, dialogs[1] is taken as the one opened second and back() as the latest.
    for (uint32_t i = 0; i < h.scene->childCount(); ++i) {
        if (auto dialog = std::dynamic_pointer_cast<kren::ui::Dialog>(h.scene->getChild(i))) {
            if (dialog->getTag() == 7) {
                found.push_back(std::move(dialog));
            }
        }
    }
    return found;
}

// Reading the web calls empties their log, so calls that do not start with the prefix are lost as
// well. To check two prefixes after one step, take webCalls() once and search the copy.
std::vector<std::string> markerCalls(krentest::HomeScreen& h, const std::string& prefix)
{
    std::vector<std::string> found;
    for (auto& call : h.webCalls()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // starts-with test. The prefix "marker 1" would also accept "marker 10 5".
        if (call.rfind(prefix, 0) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

// Delivers the notes as a loaded reply does, without a request before it. The order given is kept
// in the notebook, and it matters: the last unseen note is the one shown first.
void notesArrive(krentest::HomeScreen& h, std::vector<std::shared_ptr<Note>> notes)
{
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::priorNotesLoaded);
    event->notebook = std::make_shared<kren::client::Notebook>();
    for (auto& n : notes) {
        event->notebook->push_back(n);
    }
    h.dispatch(event);
}

// Five frames at eight a second are 0.625 s, enough for a half-second wait after the closing to
// run out, so that the next note can be up when this returns.
void closeDialog(krentest::HomeScreen& h, const std::shared_ptr<kren::ui::Dialog>& dialog)
{
    h.dispatch(std::make_shared<kren::event::CloseDialogEvent>(dialog));
    h.frames(5);
}

TEST(HomeDialogsTest, TheFirstUserInformationAsksForThePriorNotesWhileTheirMarkerIsBelowTheLast)
{
    // The prior-note record as the user-information reply stores it: what the player acknowledged, then
    // the newest note the service holds.
    const struct {
        // The cases pin a strict comparison: 19 against 20 asks, 20 against 20 does not, and a
        // marker already past the last note, 30 against 20, does not either.
        int64_t marker;
        int64_t last;
        bool asked;
    } cases[] = { { 0, 20, true }, { 19, 20, true }, { 20, 20, false }, { 30, 20, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.marker) + " " + std::to_string(c.last));
        krentest::HomeScreen h;
        // Uses load() and not show(), because show() dispatches a first user information itself
        // and would use up the one request this test counts.
        h.load();
        h.client->setMarkerRecord(1, c.marker, c.last);
        // Throws away the calls made while loading, so that the count below covers the event
        // alone.
        h.webCalls();
        h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        const auto calls = h.webCalls();
        // Counting, rather than searching, also catches a request sent twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "getPriorNote"), c.asked ? 1 : 0);
        // Only the first user information after the scene's load asks.
        h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(0));
        const auto later = h.webCalls();
        EXPECT_EQ(std::count(later.begin(), later.end(), "getPriorNote"), 0);
    }
}

// Follows one note through its whole life: filtered by the marker, shown as a text dialog, closed,
// and acknowledged to the web service under record 1.
TEST(HomeDialogsTest, OnlyPriorNotesPastTheMarkerAreShownAndClosingOneAcknowledgesItsDate)
{
    krentest::HomeScreen h;
    h.show();
    // With the marker at 7, the notes dated 5 and 7 count as seen and only 9 is left. The note at
    // exactly 7 checks that an equal date is not shown again.
    h.client->setMarkerRecord(1, 7, 9);
    h.webCalls();
    notesArrive(h, { note(5, "five"), note(7, "seven"), note(9, "nine") });
    ASSERT_TRUE(h.home().shownPriorNote());
    EXPECT_EQ(h.home().shownPriorNote()->brief, "nine");
    const auto dialogs = textDialogs(h);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->getTag(), 7);
    closeDialog(h, dialogs[0]);
    // The acknowledged value is the date of the closed note, 9. Comparing the whole vector also
    // rules out a second marker call.
    EXPECT_EQ(markerCalls(h, "marker"), std::vector<std::string> { "marker 1 9" });
    EXPECT_FALSE(h.home().shownPriorNote());
    EXPECT_FALSE(h.home().hasUnseenPriorNote());
}

// The position in the list decides, not the date: B stands last and is shown first although its
// date, 20, is the lower one. Closing B moves the marker to 20, which still leaves A at 30 unseen.
// In the other order, A's 30 would cover B before anyone saw it.
TEST(HomeDialogsTest, TwoUnseenPriorNotesShowTheLastFirst)
{
    krentest::HomeScreen h;
    h.show();
    notesArrive(h, { note(30, "A"), note(20, "B") });
    EXPECT_EQ(h.home().shownPriorNote()->brief, "B");
    closeDialog(h, textDialogs(h).back());
    EXPECT_EQ(h.home().shownPriorNote()->brief, "A");
    closeDialog(h, textDialogs(h).back());
    EXPECT_FALSE(h.home().shownPriorNote());
    // Read from the client's own record and not from the web calls: after both closings it stands
    // at the higher of the two dates.
    EXPECT_EQ(h.client->getMarker(1).marker, 30);
}

// A reply that replaces the list while a note is on screen: the closing acknowledges the note that was
// shown, never one of the new list that nobody saw.
TEST(HomeDialogsTest, ANewReplyWhileANoteIsShownNeverAcknowledgesAnUnshownNote)
{
    // The first note must stay on screen across the second reply, so the dialog is kept here and
    // closed only after the list behind it has been replaced.
    krentest::HomeScreen h;
    h.show();
    notesArrive(h, { note(9, "shown") });
    const auto dialog = textDialogs(h).at(0);
    notesArrive(h, { note(12, "older"), note(20, "newer") });
    EXPECT_EQ(textDialogs(h).size(), 1u) << "no second note over the first";
    EXPECT_EQ(h.home().shownPriorNote()->brief, "shown");
    // Empties the log, so that the first marker call found below can only come from the closing.
    h.webCalls();
    closeDialog(h, dialog);
    const auto first = markerCalls(h, "marker");
    // Stops the test before first[0] is read from an empty vector.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], "marker 1 9");
    // The marker now stands at 9, so both 12 and 20 are unseen, and the last of the new list comes
    // up next.
    ASSERT_TRUE(h.home().shownPriorNote());
    EXPECT_EQ(h.home().shownPriorNote()->brief, "newer");
}

// The note dialog's detail shares the prior notes' tag 7: closing it acknowledges nothing.
TEST(HomeDialogsTest, ANoteDetailDialogWithTheSameTagDoesNotAcknowledgeThePriorNote)
{
    // Opens two dialogs with tag 7, the prior note's and a detail's, and closes the second. The
    // home screen has to recognise its own dialog by more than the tag for the prior note to stay
    // up.
    krentest::HomeScreen h;
    h.show();
    notesArrive(h, { note(40, "prior") });
    ASSERT_EQ(textDialogs(h).size(), 1u);
    h.home().openNotes();
    auto notes = std::make_shared<kren::event::Event>(kren::event::Event::notesLoaded);
    notes->notebook = std::make_shared<kren::client::Notebook>();
    // The doubled backslash puts a backslash and an n into the text, two characters and not a line
    // break. detailTexts leaves them as they are and adds a real line break before the bracketed
    // date.
    notes->notebook->push_back(note(50, "with detail", "line one\\nline two"));
    h.dispatch(notes);
    const auto dialog = h.home().noteDialog();
    ASSERT_EQ(dialog->rows().size(), 1u);
    // The detail's dialog as the home UI opens it from the posted event (body third, title second).
    const auto texts = NoteDialog::detailTexts(*dialog->rows()[0].note, h.context);
    EXPECT_EQ(texts.first, "line one\\nline two\n[" + kren::text::formatDateTime(50) + "]");
    EXPECT_EQ(texts.second, "with detail");
    h.dispatch(std::make_shared<kren::event::OpenDialogEvent>(7, "", texts.second, texts.first));
    const auto dialogs = textDialogs(h);
    ASSERT_EQ(dialogs.size(), 2u);
    h.webCalls();
    closeDialog(h, dialogs[1]);
    // The prefix limits the check to record 1, the prior notes'. Calls for other records, such as
    // the note list's record 0, would not fail it.
    EXPECT_TRUE(markerCalls(h, "marker 1").empty());
    ASSERT_TRUE(h.home().shownPriorNote());
    EXPECT_EQ(h.home().shownPriorNote()->brief, "prior");
}

// Four notes cover the row styles. The rows keep the order of the notebook, 100, 300, 200, 150,
// and are not sorted by date, so the indices below follow the order of the push_back calls.
TEST(HomeDialogsTest, NoteRowsShowTheirStyleTheFirstDetailLineTheContentAndEscapedTexts)
{
    krentest::HomeScreen h;
    h.show();
    h.home().openNotes();
    EXPECT_EQ(markerCalls(h, "getNote"), std::vector<std::string> { "getNote" });
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::notesLoaded);
    event->notebook = std::make_shared<kren::client::Notebook>();
    // A number before the counter gets the counter wrapped in angle brackets, "12個" to "12<個>",
    // while the bare counter in the third note stays as it is. The brief is server text, so its
    // brackets are escaped.
    event->notebook->push_back(note(100, "plain <b>", "", "12個"));
    // A number before "<G>" is rewritten and keeps the tag as markup. The fourth note has the tag
    // without a number, and there it is escaped like any other text.
    event->notebook->push_back(note(300, "detail", "first\\nsecond", "1500000<G>"));
    event->notebook->push_back(note(200, "album", "", "個", "", "77"));
    event->notebook->push_back(note(150, "x", "\\nstart", "<G>"));
    h.dispatch(event);
    const auto dialog = h.home().noteDialog();
    ASSERT_EQ(dialog->rows().size(), 4u);
    const auto& plain = *dialog->rows()[0].object;
    EXPECT_TRUE(isVisible(plain, NoteDialog::plainBrief));
    EXPECT_FALSE(isVisible(plain, NoteDialog::detailBrief));
    EXPECT_EQ(textOf(plain, NoteDialog::plainBrief), "plain &lt;b&gt;");
    EXPECT_EQ(textOf(plain, NoteDialog::contentMesh), "12<個>");
    EXPECT_EQ(textOf(plain, NoteDialog::dateMesh), kren::text::formatDateTime(100));
    const auto& detailed = *dialog->rows()[1].object;
    EXPECT_TRUE(isVisible(detailed, NoteDialog::detailBrief));
    // The line stops at the first backslash-n pair and gets an ellipsis. A detail that begins with
    // the pair, as in the fourth note, leaves the ellipsis alone.
    EXPECT_EQ(textOf(detailed, NoteDialog::detailLine), "first…");
    EXPECT_NE(textOf(detailed, NoteDialog::contentMesh), "1500000<G>");
    // Checks just that the number was rewritten and that the tag survived at the end, so the exact
    // digit format is not fixed here.
    EXPECT_EQ(textOf(detailed, NoteDialog::contentMesh)
                  .substr(textOf(detailed, NoteDialog::contentMesh).size() - 3),
        "<G>");
    EXPECT_EQ(textOf(*dialog->rows()[2].object, NoteDialog::contentMesh), "個");
    EXPECT_EQ(textOf(*dialog->rows()[3].object, NoteDialog::detailLine), "…");
    EXPECT_EQ(textOf(*dialog->rows()[3].object, NoteDialog::contentMesh), "&lt;G&gt;");
    // Every arrival marks the notes as seen up to the newest.
    EXPECT_EQ(markerCalls(h, "marker 0"), std::vector<std::string> { "marker 0 300" });
    // A plain note does nothing on a click.
    h.click(dialog->rows()[0].object);
    // Gives a dialog opened by a posted event the frames to appear, so that finding none below
    // means that the click did nothing.
    h.frames(3);
    h.context->updateFrame();
    EXPECT_TRUE(textDialogs(h).empty());
}

// Checks the link in two halves: the note carries the action flag, and the open request made from
// its param reaches the album. The test dispatches that request itself and does not click the row.
TEST(HomeDialogsTest, ANoteWithAnAlbumLinkOpensTheAlbumAtThatPlayer)
{
    krentest::HomeScreen h;
    h.show();
    h.home().openNotes();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::notesLoaded);
    event->notebook = std::make_shared<kren::client::Notebook>();
    auto link = note(10, "album", "", "", "", "77", 500);
    event->notebook->push_back(link);
    h.dispatch(event);
    ASSERT_NE(link->flags & Note::kPlayerAction, 0u);
    // The link's request as the note action posts it; the home UI opens the album at the player.
    h.dispatch(std::make_shared<kren::event::OpenDialogEvent>(4, link->param, "", ""));
    // The param is text, "77", and must arrive in the album as the number 77.
    EXPECT_TRUE(h.home().albumDialog()->isOpenBitSet());
    EXPECT_EQ(h.home().albumDialog()->targetUser(), 77u);
}

// Three rows for two players, with player 5 listed twice. In each row slot 0 has three pieces,
// slot 1 has a date but no pieces, and slot 4 has nine pieces. The newest date, 90, sits on the
// slot without pieces, so the marker test shows that such slots count too.
std::shared_ptr<kren::client::AlbumList> album()
{
    auto list = std::make_shared<kren::client::AlbumList>();
    for (uint32_t id : { 5u, 6u, 5u }) {
        kren::client::AlbumEntry entry;
        entry.playerId = id;
        entry.name = "n<" + std::to_string(id) + ">";
        entry.slots[0].piece = 3;
        entry.slots[0].setDate(40 + id, 0);
        entry.slots[1].piece = 0;
        entry.slots[1].setDate(90, 0);
        entry.slots[4].piece = 9;
        // The date 10 lies below the second argument, 20, whereas the other slots pass 0 there.
        // This is the slot whose "new" badge is expected to be hidden.
        entry.slots[4].setDate(10, 20);
        list->push_back(entry);
    }
    return list;
}

TEST(HomeDialogsTest, TheAlbumBuildsRowsThumbnailsAndMasksScrollsToTheLastTargetRowAndMarksItSeen)
{
    krentest::HomeScreen h;
    h.show();
    // Player 5 owns rows 0 and 2, which lets the scroll check at the end tell the last match from
    // the first.
    h.home().openAlbum(5);
    EXPECT_EQ(markerCalls(h, "getAlbum"), std::vector<std::string> { "getAlbum" });
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::albumListLoaded);
    event->albumList = album();
    h.dispatch(event);
    const auto dialog = h.home().albumDialog();
    ASSERT_EQ(dialog->rows().size(), 3u);
    const auto& row = dialog->rows()[0];
    EXPECT_EQ(textOf(*row.object, AlbumDialog::nameMesh), "n&lt;5&gt;");
    ASSERT_TRUE(row.slots[0].thumbnail);
    EXPECT_FALSE(row.slots[1].thumbnail) << "no pieces, no thumbnail";
    ASSERT_TRUE(row.slots[4].thumbnail);
    const glm::vec3 at = row.object->locator().getPosition();
    const glm::vec3 thumb = row.slots[4].thumbnail->locator().getPosition();
    // Slots stand 180 apart, starting 100 to the right of the row's origin, so slot 4 lies at 100
    // + 720 = 820. Thumbnails hang 90 below the origin, and y falls downwards.
    EXPECT_FLOAT_EQ(thumb.x, at.x + 100 + 180 * 4);
    EXPECT_FLOAT_EQ(thumb.y, at.y - 90);
    EXPECT_FLOAT_EQ(dialog->rows()[1].object->locator().getPosition().y, at.y - 170);
    // Three pieces: the third mask only; nine pieces: none.
    for (size_t n = 0; n < 7; ++n) {
        EXPECT_EQ(isVisible(*row.slots[0].thumbnail, AlbumDialog::pieceMasks[n]), n == 2) << n;
        EXPECT_FALSE(isVisible(*row.slots[4].thumbnail, AlbumDialog::pieceMasks[n])) << n;
    }
    // Badges follow the "new" flag, pieces or none.
    EXPECT_FALSE(row.object->findMeshObject(AlbumDialog::newBadges[0], 0)->flags() & 2);
    // A clear bit 2 means that the badge is shown. Slot 1 has no pieces and still shows its badge,
    // while slot 4 hides it.
    EXPECT_FALSE(row.object->findMeshObject(AlbumDialog::newBadges[1], 0)->flags() & 2);
    EXPECT_TRUE(row.object->findMeshObject(AlbumDialog::newBadges[4], 0)->flags() & 2);
    const auto calls = h.webCalls();
    // The picture number in the request is the slot index plus one: slot 0 asks for 1, slot 4 for
    // 5. Player 5 has two rows and therefore two requests, and slot 1, without pieces, must not
    // ask for 2.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "albumImage 5 1 thumb"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "albumImage 6 5 thumb"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                  [](auto& c) { return c.find(" 2 thumb") != std::string::npos; }),
        0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "marker 3 90"), calls.end())
        << testing::PrintToString(calls);
    // User 5 is listed twice: the last row, clamped by the list's bounds.
    const auto scroll = dialog->scroll();
    ASSERT_TRUE(scroll);
    // The last row of player 5 is row 2, and rows are 170 high, which gives -340. A short list
    // cannot scroll that far, so the lower bound wins when it is the greater value.
    EXPECT_FLOAT_EQ(scroll->scrollPosition().y, std::max(-340.0f, scroll->scrollMin.y));
}

// Drives the viewer by clicks alone: a thumbnail opens it, the picture's event fills it, and a
// close button shuts it before the album itself reacts to clicks again.
TEST(HomeDialogsTest, TheViewerOpensOnAThumbnailTakesItsPictureAndAnyClickClosesIt)
{
    krentest::HomeScreen h;
    h.show();
    h.home().openOwnAlbum();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::albumListLoaded);
    event->albumList = album();
    h.dispatch(event);
    const auto dialog = h.home().albumDialog();
    // Drops the thumbnail requests, so that the exact comparison below sees just the viewer's
    // request, which has no "thumb" at its end.
    h.webCalls();
    h.click(dialog->rows()[1].slots[0].thumbnail);
    ASSERT_TRUE(dialog->imageRequest());
    EXPECT_EQ(dialog->imageRequest()->userId, 6u);
    EXPECT_EQ(dialog->imageRequest()->rarity, 1);
    EXPECT_EQ(h.webCalls(), std::vector<std::string> { "albumImage 6 1" });
    auto image = std::make_shared<kren::event::Event>(kren::event::Event::albumImageLoaded);
    // The player and picture number repeat those of the pending request, 6 and 1.
    image->albumImage = std::make_shared<kren::client::AlbumImage>(6, 1, 0);
    h.dispatch(image);
    const auto picture = dialog->findObject(AlbumDialog::viewerPicture);
    ASSERT_TRUE(picture);
    // The viewer masks the picture like the thumbnail: three pieces select the mask at index 2.
    EXPECT_TRUE(isVisible(*picture, AlbumDialog::pieceMasks[2]));
    // A close button while the viewer is open only closes the viewer.
    h.click(dialog->findObject(AlbumDialog::closeButtons[0]));
    EXPECT_FALSE(dialog->imageRequest());
    // Lets a deferred closing run before the check, so that an album which closed along with its
    // viewer would be noticed.
    h.frames(3);
    EXPECT_TRUE(dialog->isOpenBitSet());
    // A row click opens that player's profile.
    h.click(dialog->rows()[1].object);
    ASSERT_TRUE(h.scene->profileWindow());
    EXPECT_EQ(h.scene->profileWindow()->userId(), 6u);
}

// Two edge cases in one screen: a list that arrives before the album was opened, and an empty list
// that arrives while it is open.
TEST(HomeDialogsTest, AnEmptyAlbumStillMarksAndEventsWhileClosedAreIgnored)
{
    krentest::HomeScreen h;
    h.show();
    auto late = std::make_shared<kren::event::Event>(kren::event::Event::albumListLoaded);
    late->albumList = album();
    h.dispatch(late);
    EXPECT_TRUE(h.home().albumDialog()->rows().empty());
    h.home().openOwnAlbum();
    auto empty = std::make_shared<kren::event::Event>(kren::event::Event::albumListLoaded);
    empty->albumList = std::make_shared<kren::client::AlbumList>();
    h.dispatch(empty);
    // Still no rows after opening, so the early list was not kept back and shown later either.
    // With nothing to scroll, the lower bound is 0.
    EXPECT_TRUE(h.home().albumDialog()->rows().empty());
    EXPECT_FLOAT_EQ(h.home().albumDialog()->scroll()->scrollMin.y, 0.0f);
    const auto calls = h.webCalls();
    // With no entries the newest date is 0, and the marker call is sent all the same.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "marker 3 0"), calls.end())
        << testing::PrintToString(calls);
}

} // namespace

namespace {

using kren::home_v2::PlayerLevelUpDialog;

// Fills the level master that the dialog looks levels up in. The last argument is the reward, id
// times 100, so 10 gives 1000 and 21 gives 2100. Level 11 has -5 so that a negative sign is
// tested. Call it before the note arrives.
void setLevels(krentest::HomeScreen& h)
{
    auto set = std::make_shared<kren::client::PlayerLevelSet>();
    for (const int32_t id : { 1, 10, 11, 21, 30 }) {
        set->add(std::make_shared<kren::client::PlayerLevel>(
            id, "L<" + std::to_string(id) + ">", "l", 1, 0, 0, 0, 5, id == 11 ? -5 : id * 100));
    }
    h.context->web->levels = std::make_shared<kren::client::PlayerLevelMaster>();
    h.context->web->levels->setLevels(set);
}

TEST(HomeDialogsTest, ALevelUpNoteShowsItsLevelsTierFrameAndSignedReward)
{
    struct Case {
        std::string param;
        int32_t ownLevel;
        int shownTier; // -1: nothing written
        std::string reward;
    };
    // Levels 10 and 11 fall on either side of a tier boundary, and 21 lies in the third tier. The
    // own level 3 is not in the master, so a dialog that wrongly used it would show no tier for
    // "10", "11" or "21".
    const Case cases[] = {
        { "10", 3, 0, "1000" }, { "11", 3, 1, "-5" }, { "21", 3, 2, "2100" },
        { "", 21, 2, "2100" }, // an empty param shows the own level
        { "0", 3, -1, "" }, { "99", 3, -1, "" }, // unknown to the master
        { "x1", 10, 0, "1000" }, // not a number: the own level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        krentest::HomeScreen h;
        h.show();
        setLevels(h);
        // The web service's player id must equal the id of the record stored below, so that the
        // client takes that record as the player's own and the fallback finds its level.
        h.context->web->playerId = 10;
        auto own = std::make_shared<kren::client::UserInfo>(10);
        own->setLevel(c.ownLevel);
        own->status = kren::client::UserInfo::kSelf;
        h.client->storeUserInfo(own, { 1, 0, 0 });
        // The priority 860 sends the note to the level-up dialog in place of a text dialog, which
        // the two checks after it confirm.
        notesArrive(h, { note(70, "up", "", "", "", c.param, 860) });
        const auto dialog = h.home().levelUpDialog();
        ASSERT_TRUE(dialog->isOpenBitSet());
        EXPECT_TRUE(textDialogs(h).empty());
        const auto panel = dialog->findObject(PlayerLevelUpDialog::levelPanel);
        const auto reward = dialog->findObject(PlayerLevelUpDialog::rewardPanel);
        ASSERT_TRUE(panel && reward);
        for (int tier = 0; tier < 3; ++tier) {
            const auto frame = panel->findMeshObject(PlayerLevelUpDialog::tierFrames[tier], 0);
            ASSERT_TRUE(frame);
            // A frame is shown when bit 1 is set and the hiding bit 2 is clear. Testing one bit
            // alone could take a hidden frame for a shown one.
            const bool shown = (frame->flags() & 1) != 0 && (frame->flags() & 2) == 0;
            EXPECT_EQ(shown, tier == c.shownTier) << tier;
        }
        // The reward, with its sign, in the text table's template; nothing for a level the master lacks.
        const std::string template_ = h.home().getText(PlayerLevelUpDialog::rewardText);
        // Without the placeholder the replacement would change nothing, and the comparison below
        // would pass with no reward in the text.
        ASSERT_NE(template_.find("{1}"), std::string::npos) << template_;
        EXPECT_EQ(textOf(*reward, PlayerLevelUpDialog::rewardMesh),
            c.reward.empty() ? "" : kren::text::replacePlaceholder(template_, 1, c.reward));
        // For "0" and "99" the frames and the reward would be just as blank if the dialog had
        // fallen back to level 3. This check tells the cases apart, since it expects 0 and 99.
        EXPECT_EQ(dialog->shownLevel(), c.param.empty() || c.param == "x1" ? c.ownLevel : std::stoi(c.param));
    }
}

// Clicks the close button twice, once during the opening clip and once at rest, and expects the
// second click alone to close the dialog.
TEST(HomeDialogsTest, TheLevelUpDialogClosesOnlyAfterItsOpeningClipAndThenAcknowledgesItsNote)
{
    krentest::HomeScreen h;
    h.show();
    setLevels(h);
    notesArrive(h, { note(70, "up", "", "", "", "10", 860) });
    const auto dialog = h.home().levelUpDialog();
    ASSERT_TRUE(dialog->isOpenBitSet());
    const auto close = dialog->findObject(PlayerLevelUpDialog::closeButton);
    ASSERT_TRUE(close);
    h.click(close);
    EXPECT_TRUE(dialog->isOpenBitSet()) << "the opening clip still runs";
    const auto panel = dialog->findObject(PlayerLevelUpDialog::levelPanel);
    // Steps until the panel reaches its rest clip, for at most 40 frames or five seconds. The
    // limit keeps a clip that never ends from hanging the test, and the assertion after the loop
    // reports it.
    for (int i = 0; i < 40 && panel->currentAnimationId() != PlayerLevelUpDialog::restClip; ++i) {
        h.frames(1);
    }
    ASSERT_EQ(panel->currentAnimationId(), PlayerLevelUpDialog::restClip);
    h.webCalls();
    h.click(close);
    EXPECT_FALSE(dialog->isOpenBitSet());
    // The closing event reaches the home screen through the context's queue; then the half-second wait.
    h.dispatch(std::make_shared<kren::event::ClosePlayerLevelUpDialogEvent>());
    // Five frames of an eighth of a second make 0.625 s, just past the wait. Four would end
    // exactly on it.
    h.frames(5);
    const auto calls = markerCalls(h, "marker 1");
    // Exactly one call, with the note's date 70: the level-up dialog shares record 1 with the text
    // notes.
    EXPECT_EQ(calls, std::vector<std::string> { "marker 1 70" });
}

} // namespace
