// The dialog table read from the pack's own dialog.db, and dialogs shown through it on a scene whose UI
// manager holds the pack's dialog cluster: the frame's stretch, where every part goes, which buttons a
// row gives, the message list's offset or scroll range, the answers of the buttons with their close
// events and commands, stop rows, and errors shown by their code text.

#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/CloseErrorEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/Event.h"
#include "kren/resource/DialogTypes.h"
#include "kren/resource/SceneIds.h"
#include "kren/sight/Sight.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace krentest;
using kren::ui::Dialog;
using kren::ui::DialogTable;

namespace {

namespace types = kren::resource::dialog;
namespace ids = kren::resource::scene::dialog;

// A bare scene: it takes over the constructors of Sight and answers its kind, so children, modal
// state and flags are handled by the real Sight code.
class TestScene : public kren::sight::Sight {
public:
    using Sight::Sight;
    uint32_t getKind() const override { return 1085284643; }
};

// Shows dialogs through the context's own table on a real scene and checks what can be seen from
// outside: the parts, their clips, the events recorded by the first overlay, and the logouts and
// scene changes asked of the context.
class DialogTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both files are put in place before the context is initialised, because a table loaded
        // without its file stays empty.
        ui.compilePackEntry("system/dialog.db");
        ui.compilePackEntry("ui/dialog/dialog.tmclsx");
        // Rows refer to texts by these numbers. The row of textDialog uses "{1}" as its message
        // and "{2}" as its title, so the first two parameters given to show become exactly those.
        ui.context->texts = {
            { 110000001, "{1}" }, { 110000002, "{2}" }, { 110000003, "OK" },
            { 110000011, "エラー {1} {2} {3}" }, { 110000012, "エラー" }, { 110000053, "はい" },
            { 110000054, "いいえ" }, { 110000261, "切れました（{1}）" }, { 110000291, "ショップ？" },
            { 110000311, "ホームへ" }, { 110000321, "インストール？" }, { 110000022, "お知らせ" },
            { 0x5ff6385a, "https://www.quorvane.example/install" }, // the install page's address
        };
        // Copied before initialize; a derived fixture that wants another value has to set the
        // member before it calls this SetUp.
        ui.context->recordEvents = recordEvents;
        ui.context->initialize();
        table = std::static_pointer_cast<DialogTable>(ui.context->dialogTable());
        ASSERT_TRUE(table);
        scene = std::make_shared<TestScene>(std::static_pointer_cast<kren::framework::Context>(ui.context));
        scene->createUiManager();
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // a settled UI.
        ASSERT_TRUE(ui.settle());
    }

    // Goes through the table, so type remaps and the fallback for a type without a row apply here
    // too.
    std::shared_ptr<Dialog> show(uint32_t type, std::vector<std::string> parameters = {}, int32_t tag = 0)
    {
        return table->show(scene, type, parameters, tag, {});
    }

    // Sends the event to this one dialog even if the node belongs to another or is null, which the
    // test of ignored clicks depends on.
    void click(
        const std::shared_ptr<Dialog>& dialog, const std::shared_ptr<zek::cluster::ClusterObject>& node)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = node;
        dialog->dispatchEvent(event);
    }

    // Gives one entry for each close event in the order they came. A dialog that reports its
    // closing twice is listed twice, so the size checks also catch repeated events. Nothing is
    // found unless recordEvents was on in SetUp.
    std::vector<std::shared_ptr<Dialog>> closedDialogs() const
    {
        std::vector<std::shared_ptr<Dialog>> found;
        for (const auto& event : ui.context->overlays[0]->events) {
            if (const auto closed = std::dynamic_pointer_cast<kren::event::CloseDialogEvent>(event)) {
                found.push_back(std::dynamic_pointer_cast<Dialog>(closed->dialog));
            }
        }
        return found;
    }

    bool isChild(const std::shared_ptr<Dialog>& dialog) const
    {
        for (uint32_t i = 0; i < scene->childCount(); ++i) {
            if (scene->getChild(i) == dialog) {
                return true;
            }
        }
        return false;
    }

    // glm stores matrices by column, so column 3 holds the translation; depth is left out.
    static glm::vec2 position(const std::shared_ptr<zek::cluster::ClusterObject>& object)
    {
        const glm::mat4& matrix = object->locator().getMatrix();
        return { matrix[3][0], matrix[3][1] };
    }

    static std::string textOf(const std::shared_ptr<zek::cluster::ClusterObject>& object)
    {
        const auto mesh = object ? object->findTextMeshObject(0) : nullptr;
        return mesh ? mesh->text() : "<none>";
    }

    // The overlays of the test context keep every event they see, and with it every closed dialog.
    bool recordEvents = true;
    // Declared before the table and the scene, so that on destruction the fixture lets go of those
    // two first and of the context last.
    UiFixture ui;
    std::shared_ptr<DialogTable> table;
    std::shared_ptr<TestScene> scene;
};

TEST_F(DialogTableTest, ReadsEveryRowOfThePacksTable)
{
    // The file may hold more rows than the listed types, hence no exact count; the loop below asks
    // for each listed one.
    EXPECT_GE(table->size(), types::all.size());
    for (const uint32_t type : types::all) {
        EXPECT_TRUE(table->find(type)) << type;
    }
    const kren::ui::DialogRecord* text = table->find(types::textDialog);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->message, 110000001u);
    EXPECT_EQ(text->title, 110000002u);
    EXPECT_EQ(text->yes, 110000003u);
    // Text number 0 means the row has no such button. With just a yes text the dialog gets the
    // single button in the middle.
    EXPECT_EQ(text->no, 0u);
    EXPECT_TRUE(text->close);
    EXPECT_TRUE(text->bg);
    EXPECT_FALSE(text->stop);
    const kren::ui::DialogRecord* u003 = table->find(types::serverErrorU003);
    ASSERT_TRUE(u003);
    // The error text links a row to a server error, and the command is what its button runs. Here
    // that is going back to the title, which the logout test below follows through.
    EXPECT_EQ(u003->error, "U003");
    EXPECT_EQ(u003->command, DialogTable::Command::titleKeepingAccount);
    EXPECT_TRUE(u003->stop);
    EXPECT_FALSE(table->find(12345));
}

TEST_F(DialogTableTest, AMissingOrForeignFileGivesAnEmptyTableAndCreatesNothing)
{
    // A second context of its own, in which dialog.db has not been compiled.
    UiFixture empty;
    DialogTable missing;
    EXPECT_FALSE(missing.load(empty.context));
    EXPECT_EQ(missing.size(), 0u);
    // Looking for the table must not leave a new file behind, or the next load would find one
    // without rows.
    EXPECT_FALSE(std::filesystem::exists(empty.dir.path() / "resource/system/dialog.db"));
    // Another table's file is put under the expected name: the file exists, but its content does
    // not fit. The load must fail then as well and leave no rows.
    empty.compilePackEntry("system/text.db");
    std::filesystem::rename(
        empty.dir.path() / "resource/system/text.db", empty.dir.path() / "resource/system/dialog.db");
    EXPECT_FALSE(missing.load(empty.context));
    EXPECT_EQ(missing.size(), 0u);
}

TEST_F(DialogTableTest, ErrorsFindTheirRowByCodeTextInTypeOrder)
{
    struct Case {
        const char* code;
        uint32_t expected;
    };
    // The code has to match exactly: "U004" has no row of its own and "u003" differs in case. An
    // empty code must fall back too, not match a row whose error text happens to be empty.
    const Case cases[] = {
        { "U003", types::serverErrorU003 },
        { "F307", types::maintenanceF307 },
        { "N000", types::noAccountN000 },
        { "U004", DialogTable::defaultType },
        { "", DialogTable::defaultType },
        { "u003", DialogTable::defaultType },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table->typeForError(c.code, DialogTable::defaultType), c.expected) << c.code;
    }
    // Of two rows answering the same code the lower type wins; a later row of a type replaces it.
    table->store({ 5, "U003" });
    EXPECT_EQ(table->typeForError("U003", 0), 5u);
    // Replacing row 5 must also drop its old code; otherwise "U003" would still lead to 5.
    table->store({ 5, "X" });
    EXPECT_EQ(table->typeForError("U003", 0), types::serverErrorU003);
}

TEST_F(DialogTableTest, TheFrameStretchesWithTheMessageWithinItsLimits)
{
    struct Case {
        int32_t lines;
        float scale;
    };
    // The expected height is 179 plus 29 for each line, divided by 266. Three lines give exactly
    // 266, the last size without stretch; 13 give 556. 14 would give 585, which is cut to the
    // limit of 560, and from there on the scale stays the same.
    const Case cases[] = {
        { 1, 1.0f }, // 208 / 266 is raised to 1
        { 3, 1.0f },
        { 4, 295.0f / 266.0f },
        { 13, 556.0f / 266.0f },
        { 14, 560.0f / 266.0f },
        { 40, 560.0f / 266.0f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Dialog::verticalScale(c.lines), c.scale) << c.lines;
    }
}

TEST_F(DialogTableTest, PartsArePlacedFromTheEdgesOfTheStretchedDialog)
{
    const auto one = show(types::textDialog, { "一行", "題" });
    ASSERT_TRUE(one);
    struct Case {
        size_t part;
        glm::vec2 at;
    };
    // The dialog is centred on (640, 360) and reaches 272 to either side and 133 up and down, with
    // y growing upwards. The title thus sits 16 in from the left edge and 55 below the top: 368 +
    // 16 = 384 and 493 - 55 = 438.
    const Case single[] = {
        { Dialog::background, { 640, 360 } },
        { Dialog::frame, { 640, 360 } },
        { Dialog::title, { 640 + 16 - 272, 360 - 55 + 133 } },
        { Dialog::messageList, { 640, 360 - 79 + 133 } },
        { Dialog::closeButton, { 640 - 35 + 272, 360 - 35 + 133 } },
        { Dialog::singleButton, { 640, 360 + 40 - 133 } },
    };
    for (const Case& c : single) {
        ASSERT_TRUE(one->part(c.part)) << c.part;
        EXPECT_EQ(position(one->part(c.part)), c.at) << c.part;
    }
    EXPECT_EQ(one->part(Dialog::frame)->locator().getScale(), glm::vec3(1.0f));
    EXPECT_EQ(textOf(one->part(Dialog::title)), "題");
    EXPECT_EQ(textOf(one->part(Dialog::singleButton)), "OK");
    // A row with a single button has neither of the pair, so code looking for an answer button
    // must expect null parts.
    EXPECT_FALSE(one->part(Dialog::yesButton));
    EXPECT_FALSE(one->part(Dialog::noButton));

    // 13 lines stretch the frame to 2.0902: vertical offsets grow with it.
    std::string tall = "1";
    // Joins the numbers 1 to 13 with line breaks, the largest count that still stays below the
    // limit of the stretch.
    for (int i = 2; i <= 13; ++i) {
        tall += "\n" + std::to_string(i);
    }
    // This is the dialog with two buttons, and it is not stretched: its expected places below use
    // the plain 133.
    const auto big = show(types::ready);
    const auto stretched = show(types::textDialog, { tall, "" });
    ASSERT_TRUE(stretched);
    const float sy = 556.0f / 266.0f;
    EXPECT_EQ(stretched->getLineCount(), 13);
    EXPECT_FLOAT_EQ(stretched->part(Dialog::frame)->locator().getScale().y, sy);
    // Only the half height is scaled, to 133 * 2.0902 = 278. The distance of 55 from the edge
    // stays, which puts the title at 583; in the same way the button keeps its 40 from the bottom
    // edge and lands at 122.
    EXPECT_FLOAT_EQ(position(stretched->part(Dialog::title)).y, 360 - 55 + 133 * sy);
    EXPECT_FLOAT_EQ(position(stretched->part(Dialog::singleButton)).y, 360 + 40 - 133 * sy);
    // Two buttons: yes on the right, no on the left, never the single one.
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->part(Dialog::singleButton));
    // Yes lands at x = 504, on the title's side, and no at 776, on the side of the close button.
    EXPECT_EQ(position(big->part(Dialog::yesButton)), glm::vec2(640 + 136 - 272, 360 + 40 - 133));
    EXPECT_EQ(position(big->part(Dialog::noButton)), glm::vec2(640 - 136 + 272, 360 + 40 - 133));
    EXPECT_EQ(textOf(big->part(Dialog::yesButton)), "はい");
    EXPECT_EQ(textOf(big->part(Dialog::noButton)), "いいえ");
    // The row of "ready" has no close button: it is placed, then removed.
    EXPECT_FALSE(big->part(Dialog::closeButton));
}

TEST_F(DialogTableTest, ARowWithoutBackgroundOpensAndClosesItsBackgroundWithItsOwnClips)
{
    struct Case {
        uint32_t type;
        uint32_t opening;
        uint32_t closing;
    };
    // The row decides which pair of clips its background uses. Opening and closing must come from
    // the same pair, so both are checked for each row.
    const Case cases[] = {
        { types::againInAreaQuestion, 1346027946, 636271999 }, // bg 0
        { types::openShopQuestion, kren::resource::scene::clip::appear,
            kren::resource::scene::clip::disappear },
    };
    for (const Case& c : cases) {
        const auto dialog = show(c.type);
        ASSERT_TRUE(dialog);
        // Kept in a pointer of its own, since a closed dialog no longer hands out its parts.
        const auto background = dialog->part(Dialog::background);
        ASSERT_TRUE(background);
        EXPECT_EQ(background->currentAnimationId(), c.opening) << c.type;
        // The frame opens the ordinary way either way.
        EXPECT_EQ(dialog->part(Dialog::frame)->currentAnimationId(), kren::resource::scene::clip::appear);
        dialog->close();
        EXPECT_EQ(background->currentAnimationId(), c.closing) << c.type;
        EXPECT_FALSE(background->isDetached()) << "it stays until its clip ends";
    }
}

TEST_F(DialogTableTest, ShortMessagesMoveDownAndLongOnesScroll)
{
    struct Case {
        const char* message;
        int32_t lines;
        float offset; // below view height - 12
        bool scrolls;
    };
    // A text is 29 high for each line plus 17. One line is 46 high and moves down by (104 - 46) /
    // 2 = 29; two are 75 high, and 14.5 is cut to 14. Three reach 104, leave no room to share out,
    // and scroll instead. Besides a real line break, "<br>" and a written backslash with n also
    // start a new line.
    const Case cases[] = {
        { "一", 1, 29, false }, // h 46: (104 - 46) / 2
        { "一\n二", 2, 14, false }, // h 75
        { "一<br>二\\n三", 3, 0, true }, // h 104: the scroll range instead
        { "1\n2\n3\n4\n5", 5, 0, true },
    };
    for (const Case& c : cases) {
        const auto dialog = show(types::textDialog, { c.message, "" });
        ASSERT_TRUE(dialog) << c.message;
        EXPECT_EQ(dialog->getLineCount(), c.lines) << c.message;
        // The message text is kept apart from the numbered parts, as the one extra object.
        ASSERT_EQ(dialog->extraObjects().size(), 1u) << c.message;
        const auto list = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(
            dialog->part(Dialog::messageList)->findMeshObject(ids::messageListMesh, 0));
        ASSERT_TRUE(list);
        const float viewHeight = list->getViewSize().y;
        const auto& text = dialog->extraObjects()[0];
        // Measured from the top of the view: a single line sits at the view height less 12 and 29,
        // so 41 below it.
        EXPECT_EQ(position(text), glm::vec2(22.0f, viewHeight - 12.0f - c.offset)) << c.message;
        const float height = static_cast<float>(c.lines * 29 + 17);
        // For five lines the text is 162 high and the lower limit is the view height less 162. For
        // short messages both limits are 0, so the list cannot be moved.
        EXPECT_EQ(list->scrollMin.y, c.scrolls ? viewHeight - height : 0.0f) << c.message;
        EXPECT_EQ(list->scrollMax, glm::vec2(0.0f));
        // The list draws the text: it is no child of the UI manager.
        EXPECT_EQ(list->items(), std::vector { text });
        // Being in the list does not attach the text to a parent, so whoever cleans up the
        // children of the UI manager will not meet it.
        EXPECT_TRUE(text->isDetached());
    }
}

TEST_F(DialogTableTest, TheYesButtonClosesAndRunsTheCommand)
{
    // Only a weak pointer is kept, so the dialog is alive here because the scene holds it.
    std::weak_ptr<Dialog> weak = show(types::backHome, {}, 9);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(isChild(weak.lock()));
    EXPECT_TRUE(scene->isModalOpen());
    // The single button counts as yes: it gives resultYes and runs the command of the row.
    const auto yes = weak.lock()->part(Dialog::singleButton);
    ASSERT_TRUE(yes);
    click(weak.lock(), yes);
    EXPECT_FALSE(scene->isModalOpen());
    const auto closed = closedDialogs();
    // The recorded close event keeps the dialog alive, so its result and tag can still be read
    // after the scene has let go of it.
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->getType(), types::backHome);
    EXPECT_EQ(closed[0]->getResult(), Dialog::resultYes);
    EXPECT_EQ(closed[0]->getTag(), 9);
    ASSERT_EQ(ui.context->sightsAsked.size(), 1u);
    EXPECT_EQ(ui.context->sightsAsked[0].first, kren::framework::Context::SightKind::home);
    EXPECT_EQ(yes->currentAnimationId(), 1197827744u);
}

// With recording off, the overlays hold no close events and so no closed dialogs. This is what
// lets a dialog really be destroyed within a test.
class UnrecordedDialogTest : public DialogTableTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which copies the value into the context.
        recordEvents = false;
        DialogTableTest::SetUp();
    }
};

TEST_F(UnrecordedDialogTest, ADialogHeldOnlyByItsSceneLivesUntilItsCommandHasRun)
{
    std::weak_ptr<Dialog> weak = show(types::backHome);
    // Holding the button does not keep the dialog alive, as the expired pointer at the end shows.
    const auto yes = weak.lock()->part(Dialog::singleButton);
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
    event->node = yes;
    // Closing drops the scene's reference before the command runs (a use after free without the
    // dialog's own hold, which the address sanitizer reports).
    Dialog* raw = weak.lock().get();
    // Called through the raw pointer because a shared pointer held for the call would keep the
    // dialog alive and hide the case under test.
    raw->onEvent(event);
    // The dialog's hold on itself must end with the call, or it would never be destroyed.
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(ui.context->sightsAsked.size(), 1u);
    EXPECT_EQ(ui.context->sightsAsked[0].first, kren::framework::Context::SightKind::home);
}

TEST_F(DialogTableTest, NoAndCloseAnswerTwoAndRunNoCommand)
{
    for (const size_t button : { Dialog::noButton, Dialog::closeButton }) {
        // Drops the events of the round before, so the count of one applies to this button alone.
        ui.context->overlays[0]->events.clear();
        const auto dialog = show(types::openShopQuestion);
        ASSERT_TRUE(dialog->part(button)) << button;
        // Fetched before the click, because the dialog gives up its parts on closing and the later
        // click needs the same node.
        const auto node = dialog->part(button);
        click(dialog, node);
        EXPECT_EQ(dialog->getResult(), Dialog::resultNo) << button;
        EXPECT_TRUE(dialog->isClosed());
        EXPECT_FALSE(isChild(dialog));
        EXPECT_EQ(closedDialogs().size(), 1u) << button;
        // Parts are emptied on closing, whichever button was used, so no caller can reach them
        // through a closed dialog.
        for (size_t part = 0; part < Dialog::partCount; ++part) {
            EXPECT_FALSE(dialog->part(part)) << part;
        }
        // Later clicks, and closing again, change nothing.
        click(dialog, node);
        dialog->close();
        EXPECT_EQ(closedDialogs().size(), 1u) << button;
    }
    // Checked once after both rounds: neither button may have asked for another scene.
    EXPECT_TRUE(ui.context->sightsAsked.empty());
}

TEST_F(DialogTableTest, ClicksOnOtherObjectsAreIgnored)
{
    const auto first = show(types::ready);
    const auto second = show(types::ready);
    // A yes button, but that of the other dialog: the node itself has to match, not just its role.
    click(first, second->part(Dialog::yesButton));
    click(first, first->part(Dialog::frame));
    // This row has no single button and no close button, so those parts are null. Comparing the
    // node with the parts without a null check would take this click for one of them.
    click(first, nullptr);
    EXPECT_FALSE(first->isClosed());
    EXPECT_FALSE(second->isClosed());
    EXPECT_TRUE(closedDialogs().empty());
}

TEST_F(DialogTableTest, AStopRowClosesTheOtherDialogsAndSuppressesLaterErrors)
{
    const auto before = show(types::ready);
    const auto stop = show(DialogTable::defaultType, { "E1", "", "" });
    ASSERT_TRUE(stop);
    EXPECT_TRUE(before->isClosed());
    // A dialog closed by another one has no answer, which sets it apart from yes and from no.
    EXPECT_EQ(before->getResult(), Dialog::resultNone);
    EXPECT_FALSE(stop->isClosed());
    EXPECT_NE(stop->getFlags() & Dialog::stopFlag, 0u);
    // The stop state is kept twice: as a flag of the dialog and as one on the scene, where it can
    // be seen without knowing the dialog.
    EXPECT_NE(scene->sceneFlags() & kren::sight::Sight::stopDialogShownFlag, 0u);
    EXPECT_EQ(closedDialogs(), std::vector { before });
}

TEST_F(DialogTableTest, ErrorsShowTheirCodeAndCloseWithAnErrorEventWhileTheSceneLives)
{
    struct Case {
        int32_t kind, code, detail;
        uint32_t type;
        const char* message;
    };
    // The general message has three places: the code text, then the event's message and title.
    // Kind 7 leaves the first empty, hence the two spaces in a row. Kind 0 does have a code text,
    // F999, but no row answers it, so the general row shows it.
    const Case cases[] = {
        { 1, 0, 3, types::serverErrorU003, "切れました（U003）" },
        { 7, 0, 0, DialogTable::defaultType, "エラー  一 二" }, // no code text for kind 7
        { 0, 9, 99, DialogTable::defaultType, "エラー F999 一 二" }, // no row answers F999
    };
    for (const Case& c : cases) {
        ui.context->overlays[0]->events.clear();
        const kren::event::ErrorEvent error(c.kind, c.code, c.detail, "一", "二");
        const auto dialog = table->showError(scene, error);
        ASSERT_TRUE(dialog) << c.message;
        EXPECT_EQ(dialog->getType(), c.type) << c.message;
        EXPECT_EQ(textOf(dialog->extraObjects().at(0)), c.message);
        click(dialog, dialog->part(Dialog::singleButton));
        // The close must send exactly one error event, carrying the values of the original error
        // and not the text that was shown.
        int errors = 0;
        for (const auto& event : ui.context->overlays[0]->events) {
            if (const auto closed = std::dynamic_pointer_cast<kren::event::CloseErrorEvent>(event)) {
                ++errors;
                EXPECT_EQ(closed->kind, c.kind);
                EXPECT_EQ(closed->code, c.code);
                EXPECT_EQ(closed->detail, c.detail);
                EXPECT_EQ(closed->message, "一");
                EXPECT_EQ(closed->title, "二");
            }
        }
        EXPECT_EQ(errors, 1) << c.message;
    }
}

TEST_F(DialogTableTest, AnErrorDialogOfAGoneSceneSendsNoErrorEvent)
{
    const auto dialog = table->showError(scene, kren::event::ErrorEvent(1, 0, 3, "", ""));
    ASSERT_TRUE(dialog);
    // The test still holds the dialog, so it outlives the scene and has to cope with the scene
    // being gone when it closes.
    scene.reset();
    dialog->close();
    for (const auto& event : ui.context->overlays[0]->events) {
        EXPECT_FALSE(std::dynamic_pointer_cast<kren::event::CloseErrorEvent>(event));
    }
}

TEST_F(DialogTableTest, ATypeWithoutARowShowsTheGeneralErrorRowAndRemapsReplaceTypes)
{
    const auto fallback = show(424242, { "x", "y", "z" });
    ASSERT_TRUE(fallback);
    // The dialog reports the type of the row it was built from, not the type that was asked for.
    EXPECT_EQ(fallback->getType(), DialogTable::defaultType);
    EXPECT_EQ(textOf(fallback->part(Dialog::title)), "エラー");

    table->setTypeRemap(types::loginFailed, types::openShopQuestion);
    table->setTypeRemap(types::loginFailed, types::backHome); // replaces the first
    // With two remaps set for one type the later one counts, and the dialog again reports the type
    // it was replaced by.
    EXPECT_EQ(show(types::loginFailed)->getType(), types::backHome);
    // Clearing brings back the type's own row, so the remap did not change the table itself.
    table->clearTypeRemap(types::loginFailed);
    EXPECT_EQ(show(types::loginFailed)->getType(), types::loginFailed);
}

TEST_F(DialogTableTest, TitleCommandsLogOutKeepingOrForgettingTheAccount)
{
    struct Case {
        uint32_t type;
        bool forget;
    };
    // Both rows lead to the title; they differ in the flag given to the logout, where true also
    // forgets the account.
    const Case cases[] = { { types::serverErrorU003, false }, { types::noAccountN000, true } };
    for (const Case& c : cases) {
        // Both records are emptied so that each round checks exactly one logout and one scene
        // change.
        ui.context->client->logouts.clear();
        ui.context->sightsAsked.clear();
        const auto dialog = show(c.type);
        click(dialog, dialog->part(Dialog::singleButton));
        EXPECT_EQ(ui.context->client->logouts, std::vector<bool> { c.forget }) << c.type;
        ASSERT_EQ(ui.context->sightsAsked.size(), 1u) << c.type;
        EXPECT_EQ(ui.context->sightsAsked[0].first, kren::framework::Context::SightKind::title);
    }
    // The no button of a question runs nothing.
    const auto question = show(types::installQuestion);
    click(question, question->part(Dialog::noButton));
    // The yes button of this same question halts the run, as the next test shows; after no, the
    // state is the one the context was in before.
    EXPECT_EQ(ui.context->runState(), kren::framework::Context::RunState::waitingForResources);
}

TEST_F(DialogTableTest, QuitCommandsHaltTheRunAndTheInstallCommandOpensThePageFirst)
{
    std::vector<std::string> opened;
    // Stands between the context and a real browser and notes each address it is given.
    ui.context->setBrowserOpener([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    const auto dialog = show(types::installQuestion);
    click(dialog, dialog->part(Dialog::yesButton));
    // The run is halted as soon as the click returns, without waiting for idle work.
    EXPECT_EQ(ui.context->runState(), kren::framework::Context::RunState::halted);
    // By the end of this idle call the opener has received the address once, even though the run
    // is already halted: stopping must not lose the page.
    ui.context->onIdle(ui.context);
    EXPECT_EQ(opened, std::vector<std::string> { "https://www.quorvane.example/install" });
}

} // namespace
