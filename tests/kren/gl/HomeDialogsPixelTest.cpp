// The home screen's note, album, option and level-up dialogs on the display's driver, from the
// content pack the build compiled, with the game's text tables and font and the real client: each
// dialog opens over the home scene, shows what its objects say (texts, rows, chosen steps, masks) and
// draws its panel, texts and rows into a 1280 x 720 target, kept as a PNG.

#include "HomeScreenGl.h"

#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/AlbumList.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/home/AlbumDialog.h"
#include "kren/home/NoteDialog.h"
#include "kren/home/OptionDialog.h"
#include "kren/home_v2/PlayerLevelUpDialog.h"
#include "kren/text/DateFormat.h"
#include "kren/text/Markup.h"
#include <iostream>

namespace {

using krentest::HomeScreenGl;

// Drives the home scene's dialogs the way the game does: the test opens a dialog or dispatches an
// event with made-up records, and the dialog fills its rows from them. Frames are then run until
// the clips rest, and the dialog is checked through its objects' texts and visible meshes and
// through pixel counts against the plain home scene. Data that a dialog reads on opening, such as
// options or level masters, must be in the context before the call or event that opens it.
bool isShown(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return found && found->isVisible();
}

class HomeDialogsGl : public HomeScreenGl {
protected:
    // The base set-up makes and loads the scene; this one signs the user in and enters it, so that
    // the picture kept at the end is the home screen with no dialog opened by a test. A skip or
    // fatal failure in the base doesn't end this function by itself, hence the check.
    void SetUp() override
    {
        HomeScreenGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        scene->enter();
        scene->entered();
        m_home = draw();
    }
    // The dialog's clips come to rest and its textures are made.
    Picture settleAndDraw()
    {
        // Clips advance with scene updates, not with real time, so the frames are run by hand
        // before the loads are waited for.
        frames(24);
        EXPECT_TRUE(settle());
        // Text meshes make their textures at their first draw.
        draw();
        EXPECT_TRUE(settle());
        return draw();
    }
    Picture m_home;
};

TEST_F(HomeDialogsGl, TheNoteDialogShowsItsRowsWithDatesBriefsAndContents)
{
    // Opening comes first and the notes follow in an event, as an answer from the service would.
    home().openNotes();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::notesLoaded);
    event->notebook = std::make_shared<kren::client::Notebook>();
    // The doubled backslash puts a backslash and the letter n into the text, not a line break. The
    // dialog has to split at those two characters, which is why the detail line below ends after
    // the first line with an ellipsis.
    event->notebook->push_back(std::make_shared<kren::client::Note>(
        0, 1700000000, 100, "対局の結果 <速報>", "一行目\\n二行目", "1500000<G>", "", ""));
    event->notebook->push_back(
        std::make_shared<kren::client::Note>(0, 1690000000, 500, "アルバム", "", "12個", "", "77"));
    dispatch(event);
    const auto dialog = home().noteDialog();
    ASSERT_TRUE(dialog->isOpenBitSet());
    const Picture shown = settleAndDraw();
    keep(shown, "note");

    const auto header = dialog->findObject(0x0c49017a);
    ASSERT_TRUE(header);
    EXPECT_EQ(textOf(*header, 0x741549de), context->getText(0x4b82485d));
    ASSERT_EQ(dialog->rows().size(), 2u);
    const auto& first = *dialog->rows()[0].object;
    // The expected text comes from the game's own formatter, so this checks which time the row
    // shows, not how a date is written.
    EXPECT_EQ(textOf(first, kren::home::NoteDialog::dateMesh), kren::text::formatDateTime(1700000000));
    // Angle brackets typed in a note come back escaped, so that they aren't taken for markup;
    // compare the unit of the second note, where 12個 becomes 12<個> and the brackets are markup.
    EXPECT_EQ(textOf(first, kren::home::NoteDialog::detailBrief), "対局の結果 &lt;速報&gt;");
    EXPECT_EQ(textOf(first, kren::home::NoteDialog::detailLine), "一行目…");
    // The second note carries the value 77 in its last field and shows its brief through the link
    // mesh.
    EXPECT_TRUE(isShown(*dialog->rows()[1].object, kren::home::NoteDialog::linkBrief));
    EXPECT_EQ(textOf(*dialog->rows()[1].object, kren::home::NoteDialog::contentMesh), "12<個>");

    EXPECT_GT(changed(shown, m_home, { 200, 100, 1080, 620 }), 150000u);
    EXPECT_GT(bright(shown, { 300, 640, 980, 680 }), 50u) << "the title";
    EXPECT_GT(bright(shown, { 220, 536, 1080, 578 }), 50u) << "the first row";
}

TEST_F(HomeDialogsGl, TheAlbumDialogShowsRowsThumbnailsAndTheirMasks)
{
    home().openOwnAlbum();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::albumListLoaded);
    event->albumList = std::make_shared<kren::client::AlbumList>();
    for (uint32_t id : { 5u, 6u }) {
        kren::client::AlbumEntry entry;
        entry.playerId = id;
        entry.name = "プレイヤー" + std::to_string(id);
        // Players 5 and 6 get pieces 2 and 3 in their first slot. The slot at index 1 keeps its
        // defaults, so each row mixes filled and untouched slots.
        entry.slots[0].piece = static_cast<int32_t>(id - 3);
        entry.slots[2].piece = 7;
        entry.slots[2].setDate(100, 0);
        event->albumList->push_back(entry);
    }
    dispatch(event);
    const auto dialog = home().albumDialog();
    ASSERT_TRUE(dialog->isOpenBitSet());
    const Picture shown = settleAndDraw();
    keep(shown, "album");

    ASSERT_EQ(dialog->rows().size(), 2u);
    EXPECT_EQ(textOf(*dialog->rows()[0].object, kren::home::AlbumDialog::nameMesh), "プレイヤー5");
    const auto& thumbnail = *dialog->rows()[0].slots[0].thumbnail;
    // Masks count from 0 and pieces from 1: player 5 has piece 5 - 3 = 2, so the mask at index 1
    // shows and the one at index 0 stays hidden.
    EXPECT_TRUE(isShown(thumbnail, kren::home::AlbumDialog::pieceMasks[1]));
    EXPECT_FALSE(isShown(thumbnail, kren::home::AlbumDialog::pieceMasks[0]));
    const auto columns = dialog->findObject(0x229600f8);
    ASSERT_TRUE(columns);
    EXPECT_EQ(textOf(*columns, 0x0071d8f2), context->getText(0x2a76f1b8));

    EXPECT_GT(changed(shown, m_home, { 200, 100, 1080, 620 }), 150000u);
    EXPECT_GT(bright(shown, { 300, 640, 980, 680 }), 50u) << "the title";
    EXPECT_GT(bright(shown, { 190, 520, 800, 570 }), 30u) << "the first row's name";
}

TEST_F(HomeDialogsGl, TheOptionDialogShowsTheChosenStepsAndVoiceSet)
{
    // Set before the dialog opens, because the chosen steps are taken from the options. The value
    // 80 leads to step 8 in group 1; group 0 is left as it was and stands at step 5.
    context->getOption().volumes[1] = 80;
    home().openOptions();
    const auto dialog = home().optionDialog();
    ASSERT_TRUE(dialog->isOpenBitSet());
    const Picture shown = settleAndDraw();
    keep(shown, "option");

    // The steps are compared as objects, so the selection must be the very node found under that
    // id.
    EXPECT_EQ(dialog->selectedStep(0), dialog->findObject(kren::home::OptionDialog::stepNodes[0][5]));
    EXPECT_EQ(dialog->selectedStep(1), dialog->findObject(kren::home::OptionDialog::stepNodes[1][8]));
    EXPECT_EQ(dialog->selectedVoiceSet(), dialog->findObject(kren::home::OptionDialog::voiceSetNodes[0]));
    const auto label = dialog->findObject(0x4040ae6e);
    ASSERT_TRUE(label);
    EXPECT_EQ(textOf(*label, 0), context->getText(0x3da64c21));
    const auto voice = dialog->findObject(kren::home::OptionDialog::voiceSetNodes[2]);
    EXPECT_EQ(textOf(*voice, 0), context->getText(0x5de73d55));

    EXPECT_GT(changed(shown, m_home, { 200, 100, 1080, 620 }), 150000u);
    EXPECT_GT(bright(shown, { 300, 640, 980, 680 }), 50u) << "the title";
    EXPECT_GT(bright(shown, { 190, 515, 330, 545 }), 20u) << "the music label";
}

TEST_F(HomeDialogsGl, TheLevelUpDialogShowsTheLevelsNameTierAndReward)
{
    auto set = std::make_shared<kren::client::PlayerLevelSet>();
    // Two levels with different names and rewards, so that a dialog picking the wrong one shows
    // the wrong title and amount.
    set->add(std::make_shared<kren::client::PlayerLevel>(12, "中級二段", "S", 1, 0, 0, 0, 5, -5));
    set->add(std::make_shared<kren::client::PlayerLevel>(30, "上級", "S", 1, 0, 0, 0, 5, 100));
    context->web->levels = std::make_shared<kren::client::PlayerLevelMaster>();
    context->web->levels->setLevels(set);
    auto notes = std::make_shared<kren::event::Event>(kren::event::Event::priorNotesLoaded);
    notes->notebook = std::make_shared<kren::client::Notebook>();
    // No call opens this dialog: the note's last field names level 12, and dispatching the note
    // makes the home screen open the dialog for it. The level masters must already be in place to
    // look the name up.
    notes->notebook->push_back(std::make_shared<kren::client::Note>(0, 50, 860, "昇段", "", "", "", "12"));
    dispatch(notes);
    const auto dialog = home().levelUpDialog();
    ASSERT_TRUE(dialog->isOpenBitSet());
    const Picture shown = settleAndDraw();
    keep(shown, "levelup");

    const auto panel = dialog->findObject(kren::home_v2::PlayerLevelUpDialog::levelPanel);
    const auto reward = dialog->findObject(kren::home_v2::PlayerLevelUpDialog::rewardPanel);
    ASSERT_TRUE(panel && reward);
    EXPECT_EQ(textOf(*panel, kren::home_v2::PlayerLevelUpDialog::titleMesh),
        kren::text::replacePlaceholder(context->getText(0x2ff11ccb), 1, "中級二段"));
    // The reward is the level's last value, shown with its sign: -5 for level 12, where level 30
    // would give 100.
    EXPECT_EQ(textOf(*reward, kren::home_v2::PlayerLevelUpDialog::rewardMesh),
        kren::text::replacePlaceholder(context->getText(0x23ed3617), 1, "-5"));
    EXPECT_TRUE(isShown(*panel, 0x0a819f01));
    EXPECT_FALSE(isShown(*panel, 0x1388cebb));
    // The opening clip must have given way to the resting one within the frames run above.
    EXPECT_EQ(panel->currentAnimationId(), kren::home_v2::PlayerLevelUpDialog::restClip);

    // This panel is smaller than the other dialogs, so both the area and the count are lower: 680
    // x 440 is 299200 pixels, of which a third must change.
    EXPECT_GT(changed(shown, m_home, { 300, 150, 980, 590 }), 100000u);
    EXPECT_GT(bright(shown, { 360, 470, 920, 520 }), 50u) << "the level's title";
}

} // namespace
