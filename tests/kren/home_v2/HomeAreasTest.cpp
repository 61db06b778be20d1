// The area list, the area panel and the area choice on the pack's home level with the real client:
// the tabs and buttons each account rank sees, the selection and its frames, the panel's texts from the
// game-mode table, the start button's entry checks with the dialog each refusal shows, the private
// mode, the desk entry, the area information and the daily code across local midnight, up to the
// game request the client holds.

#include "HomeFixture.h"

#include "engine/crypto/Md5.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/framework/AreaInfo.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/DailyAreaCode.h"
#include "kren/platform/TextEntry.h"
#include "kren/server/Config.h"
#include "kren/ui/Dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using kren::home_v2::areaGroupTable;
using kren::home_v2::homeAreaTable;
using kren::home_v2::HomeUi;

constexpr uint32_t ownId = 10;
// The node whose meshes panelText and panelMeshShown look up.
constexpr uint32_t areaPanel = 0x2d08ecaf;

// Stands in for the platform's text entry. show only counts, so no input appears by itself: a test
// plays the user by calling onResult with the confirmed flag and the typed text.
class RecordedEntry : public kren::platform::TextEntry {
public:
    void show(std::shared_ptr<kren::framework::Context>) override { ++shown; }
    int shown = 0;
};

// A home screen with a chosen account and recorded text entries. State that the screen reads while
// it comes up, such as achievements, the event area or the stored area, is set before showWith;
// select and click come after it.
struct AreaScreen : krentest::HomeScreen {
    AreaScreen()
    {
        // Daily codes and dates are local; the tests fix the zone.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Stores the player's own record in the client. It can be called again while the screen is up,
    // which is how a test changes the stones between two presses. The player id is set first, so
    // that the stored record counts as the player's own.
    std::shared_ptr<kren::client::UserInfo> own(const std::string& type, int64_t money, int32_t stones)
    {
        context->web->playerId = ownId;
        auto user = std::make_shared<kren::client::UserInfo>(ownId);
        user->type = type;
        user->money = tov::Bignum(std::to_string(money));
        user->freeStone = stones;
        client->storeUserInfo(user, { 1, 0, 0 });
        return client->getOwnUser();
    }
    // Brings the scene from creation to entered with the account already stored. An ASSERT in this
    // helper leaves only the helper: the test itself goes on with a screen that is only partly up.
    void showWith(const std::string& type, int64_t money = 0, int32_t stones = 0)
    {
        own(type, money, stones);
        scene->create();
        ASSERT_TRUE(ui.settle());
        // Installed before the scene is entered, so that later presses reach the recorder. The
        // lambda keeps a pointer to this fixture, and the same entry goes to the home and to the
        // list, where tests can answer it.
        home().setTextEntryMaker([this](std::string message, std::string caption, std::string value) {
            auto entry = std::make_shared<RecordedEntry>();
            entry->message = std::move(message);
            entry->caption = std::move(caption);
            entry->value = std::move(value);
            entries.push_back(entry);
            return entry;
        });
        scene->load();
        ASSERT_TRUE(ui.settle());
        dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        scene->enter();
        scene->entered();
    }
    // selectArea returns false for the area that is already selected, so that case is skipped
    // here. A matching number without a selected button still needs the call.
    void select(uint32_t area)
    {
        if (home().getSelectedArea() != area || !home().selectedAreaButton()) {
            ASSERT_TRUE(home().selectArea(object(homeAreaTable[area].button))) << area;
        }
    }
    // The texts of the open dialog of that type, every part joined; empty when none is open.
    std::string dialogText(uint32_t type)
    {
        std::string joined;
        scene->forEachChild([&](zek::framework::Component& child) {
            auto* dialog = dynamic_cast<kren::ui::Dialog*>(&child);
            // A dialog that is closed but still a child of the scene must not count as shown.
            if (!dialog || dialog->getType() != type || dialog->isClosed()) {
                return;
            }
            // Extra objects come first, then the fixed parts.
            std::vector<std::shared_ptr<zek::cluster::ClusterObject>> parts(
                dialog->extraObjects().begin(), dialog->extraObjects().end());
            for (size_t i = 0; i < kren::ui::Dialog::partCount; ++i) {
                parts.push_back(dialog->part(i));
            }
            for (const auto& part : parts) {
                // A dialog need not fill each part, hence the null check inside the loop
                // condition.
                for (size_t mesh = 0; part && mesh < part->meshObjectCount(); ++mesh) {
                    if (const auto text
                        = std::dynamic_pointer_cast<zek::model::TextMeshObject>(part->getMeshObject(mesh))) {
                        // The separator keeps two neighbouring texts from forming a match across
                        // their border.
                        joined += text->text() + "|";
                    }
                }
            }
        });
        return joined;
    }
    // A mesh that is not there gives a text no expectation uses, so the comparison fails with a
    // readable message.
    std::string panelText(uint32_t mesh)
    {
        const auto text = object(areaPanel)->findTextMeshObject(mesh);
        return text ? text->text() : "<missing>";
    }
    // False means hidden or absent. The tests expect both states of a mesh where they can, which
    // proves that it exists.
    bool panelMeshShown(uint32_t mesh)
    {
        const auto found = object(areaPanel)->findMeshObject(mesh, 0);
        return found && (found->flags() & zek::render::Renderable::visibleFlag) != 0;
    }
    // Reads the screen's own flag: a request is under way, whatever its answer will be.
    bool requested() const { return (scene->homeUi()->flags() & HomeUi::gameRequestPendingFlag) != 0; }
    std::vector<std::shared_ptr<RecordedEntry>> entries;
};

TEST(HomeAreasTest, EachAccountRankSeesItsTabsAndButtons)
{
    const struct {
        const char* type;
        // Tab 0 is hidden in each row because area 0 is selected and its group is the current one.
        // The next test sees that tab once group 3 is current.
        std::array<bool, 4> tabs;
        bool area27;
    } cases[] = {
        { "user", { false, false, false, false }, false },
        { "guest", { false, true, false, false }, false },
        { "masked", { false, true, false, false }, false },
        { "pro", { false, true, true, false }, true },
        { "dev", { false, true, true, true }, true },
        { "qa", { false, true, true, true }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh screen for each type, so no selection carries over from the account before.
        AreaScreen h;
        h.showWith(c.type);
        EXPECT_EQ(h.home().getSelectedArea(), 0u);
        for (size_t group = 0; group < 4; ++group) {
            EXPECT_EQ(h.object(areaGroupTable[group].tab)->isVisible(), c.tabs[group]) << group;
        }
        // Only the buttons of the current group: areas 0 to 6, and 27 from rank 3.
        for (uint32_t area = 0; area < kren::home_v2::kHomeAreaCount; ++area) {
            const bool expected = homeAreaTable[area].group == 0 && (area != 27 || c.area27);
            EXPECT_EQ(h.object(homeAreaTable[area].button)->isVisible(), expected) << area;
        }
        // The current-group marks follow the group.
        EXPECT_FALSE(h.object(areaGroupTable[1].currentGroupNode)->isVisible());
    }
}

TEST(HomeAreasTest, ATabSelectsItsFirstAreaAndAnAccountBelowTheStoredAreasRankFallsBack)
{
    AreaScreen h;
    h.showWith("dev");
    // Group 3 holds areas 28 and 29, and the tab picks the lower one. The client's stored area
    // must follow the selection.
    h.click(h.object(areaGroupTable[3].tab));
    EXPECT_EQ(h.home().getSelectedArea(), 28u);
    EXPECT_EQ(h.client->getCurrentArea(), 28);
    EXPECT_TRUE(h.object(areaGroupTable[3].currentGroupNode)->isVisible());
    EXPECT_TRUE(h.object(homeAreaTable[29].button)->isVisible());
    EXPECT_FALSE(h.object(homeAreaTable[0].button)->isVisible());
    EXPECT_TRUE(h.object(areaGroupTable[0].tab)->isVisible());

    // Area 27 stored, a guest account: area 1 instead.
    AreaScreen g;
    // Stored before the screen comes up, as a choice from an earlier session would be.
    g.client->setArea(27);
    g.showWith("guest");
    // Area 27 asks for rank 3, which a guest lacks. The fallback is also written back to the
    // client, so the refused number does not stay stored.
    EXPECT_EQ(g.home().getSelectedArea(), 1u);
    EXPECT_EQ(g.client->getCurrentArea(), 1);
}

TEST(HomeAreasTest, SelectionPlaysItsClipsAndHidesOnlyTheFramesAtRest)
{
    AreaScreen h;
    h.showWith("user");
    const auto frame = [&](uint32_t area) { return h.object(homeAreaTable[area].frame); };
    // The first selection (the stored area 0) played the first-selection clips.
    EXPECT_EQ(h.object(homeAreaTable[0].button)->currentAnimationId(), 0x1a8b9583u);
    EXPECT_TRUE(frame(0)->isVisible());
    // Selecting the selected area again reports false, which is what AreaScreen::select has to
    // allow for.
    EXPECT_FALSE(h.home().selectArea(h.object(homeAreaTable[0].button)));

    h.click(h.object(homeAreaTable[2].button));
    EXPECT_EQ(h.home().getSelectedArea(), 2u);
    EXPECT_EQ(h.object(homeAreaTable[2].button)->currentAnimationId(), 0x7985e5bcu);
    EXPECT_EQ(frame(2)->currentAnimationId(), 0x508b4a29u);
    // The old frame is still playing its deselect clip, so it stays; the resting ones are hidden.
    EXPECT_EQ(frame(0)->currentAnimationId(), 0x51ddde6eu);
    EXPECT_TRUE(frame(0)->isVisible());
    // Area 5 was never selected, so its frame has no deselect clip to finish and is hidden at
    // once.
    EXPECT_FALSE(frame(5)->isVisible());
    EXPECT_TRUE(h.object(homeAreaTable[2].label)->isVisible());
    EXPECT_FALSE(h.object(homeAreaTable[0].label)->isVisible());
    EXPECT_EQ(h.client->getCurrentArea(), 2);
    // Areas 1 to 6 are locked without the milestone: locked look on button and frame.
    EXPECT_FALSE(h.object(homeAreaTable[2].button)->findMeshObject(0x58643e8e, 0)->isVisible());
    // The two meshes are the open and the locked look of one button, and exactly one of them
    // shows.
    EXPECT_TRUE(h.object(homeAreaTable[2].button)->findMeshObject(0x1ee62c8d, 0)->isVisible());
}

TEST(HomeAreasTest, ThePanelShowsTheSelectedAreasNameStakeFeeAndRequirement)
{
    AreaScreen h;
    // Without the milestone areas 1 to 6 are locked, so it has to be there before the screen
    // loads.
    h.context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
    h.showWith("user", 100000, 5);
    // The amounts are texts as displayed, with their unit marks. <万> stands for 10,000, so area
    // 3's 20<万> is 200,000, while area 1's 20,000 is written out. Area 6 charges a stone instead
    // of money, which brings up the stone icon; its requirement of zero is still shown.
    const struct {
        uint32_t area;
        const char* stake;
        const char* fee;
        bool stoneIcon;
        const char* required;
    } cases[] = {
        { 1, "500<G>", "10000<G>", false, "20000<G>" },
        { 3, "10000<G>", "20000<G>", false, "20<万><G>" },
        { 6, "30000<G>", "1<個>", true, "0<G>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        h.select(c.area);
        EXPECT_EQ(h.panelText(0x561e5b12), h.home().getText(kren::framework::getAreaInfo(c.area).nameTextId));
        EXPECT_FALSE(h.panelText(0x561e5b12).empty());
        EXPECT_EQ(h.panelText(0x79558200), c.stake);
        EXPECT_EQ(h.panelText(0x76c4f185), c.fee);
        EXPECT_EQ(h.panelMeshShown(0x14fd9e2b), c.stoneIcon);
        EXPECT_EQ(h.panelText(0x5d8c6be9), c.required);
        EXPECT_TRUE(h.panelMeshShown(0x5d8c6be9));
        // This mesh takes the requirement's place in the private mode, so here it has to be
        // hidden.
        EXPECT_FALSE(h.panelMeshShown(0x6ec53a8b));
    }
    // Area 1 allows the mode switch: the private mode's fee is 2 stones and the requirement goes.
    h.select(1);
    // The mode switch acts on the selected area, and the client keeps the mode for each area
    // separately.
    h.click(h.object(0x6a7030b0));
    EXPECT_EQ(h.client->getAreaGameMode(1), 1);
    EXPECT_EQ(h.panelText(0x76c4f185), "2<個>");
    EXPECT_TRUE(h.panelMeshShown(0x14fd9e2b));
    EXPECT_FALSE(h.panelMeshShown(0x5d8c6be9));
    EXPECT_TRUE(h.panelMeshShown(0x6ec53a8b));
    // These two nodes show the mode, one for each, so they must change over together.
    EXPECT_TRUE(h.object(0x7ad6d505)->isVisible());
    EXPECT_FALSE(h.object(0x07166b30)->isVisible());
    // Area 0 does not: the switch names the area and leaves its mode alone; selecting area 0 dropped
    // nothing, and area 1 keeps its private mode.
    h.select(0);
    h.click(h.object(0x6a7030b0));
    // dialogText is empty when no such dialog is open, so this also proves that the switch opened
    // one.
    EXPECT_NE(h.dialogText(0x2fcb6657).find(h.home().getText(kren::framework::getAreaInfo(0).nameTextId)),
        std::string::npos);
    EXPECT_EQ(h.client->getAreaGameMode(0), 0);
    EXPECT_EQ(h.client->getAreaGameMode(1), 1);
}

TEST(HomeAreasTest, TheStartButtonChecksAssetsThenTheFeeAndSendsTheRequestOnlyWhenBothPass)
{
    // A stone counts as 10,000 towards the requirement but does not pay a money fee. The second
    // row sits on both limits: 10,000 + 1 * 10,000 meets 20,000 exactly, and the money equals the
    // fee. In the third row both checks would fail, and the dialog is the one for assets, so that
    // check runs first; it names the gap of 20,000 - 10,000. In the first row the fee dialog names
    // 10,000 - 5,000.
    const struct {
        uint32_t area;
        int64_t money;
        int32_t stones;
        uint32_t dialog; // 0: the request goes out
        const char* shows;
    } cases[] = {
        // Area 1: 20,000 required, a fee of 10,000. Money 5,000 and 2 stones hold 25,000.
        { 1, 5000, 2, 0x3848c644, "5000<G>" },
        { 1, 10000, 1, 0, "" },
        { 1, 0, 1, 0x72c370c4, "10000<G>" },
        // Area 3: 200,000 required: with money 0 and 10 stones, 100,000 short, 10 stones' worth.
        { 3, 0, 10, 0x72c370c4, "石10個分" },
        // Area 6: a fee of 1 stone with none.
        { 6, 0, 0, 0x7eabbd87, "1個足りません" },
        { 0, 0, 0, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        SCOPED_TRACE(c.money);
        AreaScreen h;
        // Lifts the lock on areas 1 to 6, which would otherwise swallow the press before the
        // checks run.
        h.context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
        h.showWith("user", c.money, c.stones);
        h.select(c.area);
        const auto start = h.object(HomeUi::startButton);
        h.click(start);
        if (c.dialog == 0) {
            EXPECT_TRUE(h.requested());
            EXPECT_EQ(h.client->getRequestArea(), static_cast<int32_t>(c.area));
            EXPECT_EQ(h.home().pressedButton(), start);
        } else {
            EXPECT_FALSE(h.requested());
            // A refusal must leave no button marked as pressed; only a request that went out keeps
            // it.
            EXPECT_FALSE(h.home().pressedButton());
            EXPECT_NE(h.dialogText(c.dialog).find(c.shows), std::string::npos) << h.dialogText(c.dialog);
        }
    }
}

TEST(HomeAreasTest, LockedAndClosedEventAreasIgnoreTheStartButton)
{
    AreaScreen h;
    // Enough money and stones for the fee, so only the lock can hold the request back.
    h.showWith("user", 10'000'000, 50);
    h.select(4); // locked without the milestone, and event-only
    h.click(h.object(HomeUi::startButton));
    EXPECT_FALSE(h.requested());
    // The press must not leave anything scheduled that would send the request later.
    EXPECT_FALSE(h.scene->hasPendingTimers());

    AreaScreen e;
    e.context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
    {
        std::lock_guard lock(e.context->web->mutex);
        // The event's area, whether it is running now, and its comment.
        e.context->web->eventArea = { 5, true, "Spring festival" };
    }
    e.showWith("user", 10'000'000, 50);
    // Area 4 is an event area but not the running one: closed. Area 5 runs: open, with its comment.
    EXPECT_FALSE(e.home().isAreaOpen(4));
    EXPECT_TRUE(e.home().isAreaOpen(5));
    EXPECT_TRUE(e.object(homeAreaTable[5].eventBadge)->isVisible());
    EXPECT_EQ(
        e.object(homeAreaTable[5].openComment)->findTextMeshObject(0x5c185788)->text(), "Spring festival");
    // The first screen's refusal could come from the lock; here only the closed event is left as
    // the reason.
    e.select(4);
    e.click(e.object(HomeUi::startButton));
    EXPECT_FALSE(e.requested());
    {
        std::lock_guard lock(e.context->web->mutex);
        e.context->web->eventArea = { 4, false, "Later" };
    }
    // Changing the data does not touch the screen by itself. The event makes it work out the area
    // states again.
    e.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    // Outside its event time: locked look and the closed-area comment.
    EXPECT_TRUE(e.object(homeAreaTable[4].button)->findMeshObject(0x1ee62c8d, 0)->isVisible());
    EXPECT_TRUE(e.object(homeAreaTable[4].closedComment)->isVisible());
    EXPECT_FALSE(e.object(homeAreaTable[4].openComment)->isVisible());
}

// Computes the expected key without dailyKey, so the screen is not compared with its own
// calculation.
std::string md5Hex(const std::string& text)
{
    zek::crypto::Md5 md5;
    md5.update(text.data(), text.size());
    const auto digest = md5.finish();
    std::string hex;
    for (const uint8_t byte : *digest) {
        char pair[3];
        // Two digits for each byte keep leading zeros: 0x0a becomes "0a". The third character of
        // the buffer holds the terminator.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

TEST(HomeAreasTest, TheDailyCodeOfTheDayEntersAndStopsAtLocalMidnight)
{
    // 2026-12-28 23:59:58 UTC.
    constexpr int64_t beforeMidnight = 1798502398;
    const std::string text = std::string(homeAreaTable[9].dailyCode);
    const std::string today = md5Hex("20261228" + text);
    const std::string tomorrow = md5Hex("20261229" + text);
    // Three seconds after 23:59:58 it is 00:00:01 on the 29th. From then on the key of the 28th is
    // refused and that of the 29th accepted, although the entry was opened the day before.
    const struct {
        std::string typed;
        int64_t secondsLater;
        bool enters;
    } cases[] = {
        { today, 0, true },
        { today, 3, false },
        { tomorrow, 3, true },
        { [&] {
             std::string upper = today;
             for (char& ch : upper) {
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             }
             return upper;
         }(),
            0, false },
        { "", 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        AreaScreen h;
        h.showWith("guest");
        // Fixes the context's time before the press. The test clock then moves it on from there.
        h.context->setServerTime(beforeMidnight);
        h.select(9);
        h.click(h.object(HomeUi::startButton));
        ASSERT_EQ(h.entries.size(), 1u);
        // An MD5 in hex has 32 characters.
        EXPECT_EQ(h.entries[0]->maxLength, 32);
        EXPECT_EQ(h.entries[0]->caption, h.home().getText(0x6f2498ab));
        EXPECT_FALSE(h.requested());
        // updateFrame carries the advanced clock into the context. Both come before the answer,
        // because the date at the moment of the answer counts, not the date when the entry opened.
        h.ui.clock.advanceNanoseconds(c.secondsLater * 1'000'000'000);
        h.context->updateFrame();
        h.entries[0]->onResult(true, c.typed);
        EXPECT_EQ(h.requested(), c.enters);
        // The refusal dialog and the request exclude each other. Even an empty text, once
        // confirmed, is answered with the dialog.
        EXPECT_EQ(h.scene->isDialogOpen(0x30851184), !c.enters);
    }
    // A cancelled entry does nothing.
    AreaScreen h;
    h.showWith("guest");
    h.select(9);
    h.click(h.object(HomeUi::startButton));
    // The false flag alone decides: the text is not checked, so there is neither a request nor a
    // refusal dialog.
    h.entries.at(0)->onResult(false, today);
    EXPECT_FALSE(h.requested());
    EXPECT_FALSE(h.scene->isDialogOpen(0x30851184));
}

TEST(HomeAreasTest, PrivateModesAndDeskGamesNeedTwoStones)
{
    AreaScreen h;
    h.context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
    h.showWith("user", 1'000'000, 1);
    h.select(1);
    // Sets the private mode directly in the client. The start button has to read it there, without
    // the mode switch having been used.
    h.client->setAreaGameMode(1, 1);
    h.click(h.object(HomeUi::startButton));
    EXPECT_FALSE(h.requested());
    // Two stones are needed and one is there, so the dialog says that one is lacking.
    EXPECT_NE(h.dialogText(0x33d564cf).find("1個不足"), std::string::npos) << h.dialogText(0x33d564cf);
    h.scene->closeAllDialogs();
    h.click(h.object(HomeUi::deskButton));
    // The stones are checked before the entry opens, so nobody types a desk id for nothing.
    EXPECT_TRUE(h.entries.empty());
    EXPECT_NE(h.dialogText(0x5dce1349).find("2個必要"), std::string::npos);
    h.scene->closeAllDialogs();

    // Replaces the stored record under the open screen: the next press must see two stones without
    // a reload.
    h.own("user", 1'000'000, 2);
    h.click(h.object(HomeUi::deskButton));
    ASSERT_EQ(h.entries.size(), 1u);
    // A confirmed but empty id sends nothing and must leave the button usable, as the next press
    // shows.
    h.entries[0]->onResult(true, "");
    EXPECT_FALSE(h.requested());
    h.click(h.object(HomeUi::deskButton));
    ASSERT_EQ(h.entries.size(), 2u);
    h.entries[1]->onResult(true, "D-42");
    EXPECT_TRUE(h.requested());
    // The id reaches the client just as it was typed.
    EXPECT_EQ(h.client->getDeskId(), "D-42");
    EXPECT_EQ(h.home().pressedButton(), h.object(HomeUi::deskButton));
}

TEST(HomeAreasTest, TheAreaInformationPutsThePreambleBeforeTheDescription)
{
    AreaScreen h;
    h.showWith("user");
    // Area 2 is locked for this account, as no milestone is set. The information opens all the
    // same.
    h.select(2);
    const auto info = h.object(0x75c940d1);
    h.click(info);
    EXPECT_EQ(info->currentAnimationId(), HomeUi::pressClip);
    // The press clip starts first; the dialog is looked for only after two more frames.
    h.frames(2);
    const std::string preamble = h.home().getText(kren::framework::kAreaSecondTextSuffixId);
    const std::string description = h.home().getText(kren::framework::getAreaInfo(2).secondTextId);
    // With an empty description the preamble alone would satisfy the search below.
    ASSERT_FALSE(description.empty());
    // dialogText puts a separator behind each mesh's text, so a match in one piece means that both
    // parts stand in the same text, in this order.
    EXPECT_NE(h.dialogText(0x3dee33f6).find(preamble + description), std::string::npos)
        << h.dialogText(0x3dee33f6);
}

} // namespace
