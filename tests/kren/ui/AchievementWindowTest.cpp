// The achievement window over the pack's own level and row model, inside a context with the real
// client: opening asks for the player's records, the rows show what the master and the record say,
// the header counts, a target row scrolls to the top, a row earned in a game opens its record page,
// the close button closes after its delay, and only the records of the player the window was opened
// for fill it.

#include "WindowFixture.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/text/DateFormat.h"
#include "kren/ui/AchievementWindow.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Achievement;
using kren::client::AchievementRecord;
using kren::client::AchievementRecordSet;
using kren::ui::AchievementWindow;

// The fixture is built for ownId. otherId is a second player, used to tell an answer for the shown
// player from an answer for somebody else.
constexpr uint32_t ownId = 500;
constexpr uint32_t otherId = 777;

// Row meshes.
constexpr uint32_t openFrame = 0x04ecb7c1;
// A row shows one of the two frames: this one together with achievedMark once the record is
// earned, openFrame before that.
constexpr uint32_t achievedFrame = 0x26aeada5;
constexpr uint32_t achievedMark = 0x6e6b41b0;
// The two titles exclude each other as well. An earned record that names a game puts the name on
// gameTitle; otherwise it goes here, and the title not in use must be both hidden and empty.
constexpr uint32_t plainTitle = 0x789ac33f;
constexpr uint32_t gameTitle = 0x3b62498d;
// The header has a mesh with this same id for its note, so the id says nothing without the object
// it is looked up in.
constexpr uint32_t description = 0x6ec53a8b;
// The date and the repeat text belong to earned, repeatable rows; elsewhere both are expected
// hidden with empty text.
constexpr uint32_t date = 0x0c278a43;
constexpr uint32_t repeat = 0x5afa75d7;
constexpr uint32_t rewardAmount = 0x75851661;
constexpr uint32_t rewardLabel = 0x54d2fb8f;
constexpr uint32_t order = 0x5ab1cd80;

// Builds a master whose texts follow from its id: 4 gives "name4" and "desc4". The goal is fixed
// at "10", which is why unfinished rows are expected to end in "/10<回>)".
std::shared_ptr<const Achievement> master(
    int32_t id, int32_t order, bool secret, bool repeatable, int32_t reward)
{
    // Condition type 200: starts at "0", goal param2, unit "<回>".
    return std::make_shared<Achievement>(id, "name" + std::to_string(id), "desc" + std::to_string(id), 1, 9,
        order, secret, repeatable, 200, "", "10", "", reward);
}

// With first and count both 0 the record exists but is not earned, which differs from having no
// record: a secret achievement already shows its name then.
std::shared_ptr<AchievementRecord> record(
    int32_t id, std::string progress, int64_t first, int32_t count, std::string game = {}, int32_t serial = 0)
{
    // The time goes in three times, the game and its serial twice. Tests using this helper
    // therefore cannot tell which of the times, or which of the two games, a row was filled from.
    return std::make_shared<AchievementRecord>(
        id, first, count, std::move(progress), first, game, serial, first, game, serial);
}

using krentest::meshShown;
using krentest::meshText;

// Holds one window over a store the test fills itself. A test normally sets the masters, opens the
// window for a player and then delivers that player's records; no real answer from the web is
// involved, so the rows can be checked as soon as deliver returns.
class AchievementWindowTest : public ::testing::Test {
protected:
    // The texts keep their placeholders short so that expected strings can be worked out by hand.
    // With the cap text "99", a count of 120 becomes "99+ times" through "{1}+ times", while 7
    // stays under it and becomes "7 times".
    AchievementWindowTest()
        : s("ui/achievement/achievement",
            { { 0x66ce52db, "TITLE" }, { 0x039d5296, "HEAD" }, { 0x7260281e, "NOTE" },
                { 0x253f773c, "{1} of {2}" }, { 0x016dd3a3, "No.{1}" }, { 0x2468eda6, "???" },
                { 0x27d5e6af, " ({1}/{2}{3})" }, { 0x1a6f076b, "last {1}" }, { 0x666b9ff7, "on {1}" },
                { 0x39062920, "99" }, { 0x2d726e9f, "{1} times" }, { 0x20bce8d6, "{1}+ times" },
                { 0x361b7710, "{1}G" }, { 0x1e938660, "REWARD" } },
            ownId)
    {
        // The new store goes into the web before makeWindows, so the window meets this store
        // whether it looks it up when it is made or later.
        store = std::make_shared<kren::client::AchievementStore>();
        context->web->achievements = store;
        s.makeWindows();
        window = scene->achievementWindow();
    }

    // Replaces the whole set rather than adding to it. The masters decide how many rows there are,
    // so a test calls this before it delivers records.
    void setMasters(const std::vector<std::shared_ptr<const Achievement>>& masters)
    {
        auto set = std::make_shared<kren::client::AchievementSet>();
        for (const auto& m : masters) {
            set->add(m);
        }
        store->setMasters(set);
    }

    // Passes the answer straight to the window, whatever player it is for and whether or not the
    // window is open; sorting out unwanted answers is the window's own task, which two tests below
    // rely on.
    void deliver(uint32_t player, const std::vector<std::shared_ptr<AchievementRecord>>& records)
    {
        auto set = std::make_shared<AchievementRecordSet>();
        for (const auto& r : records) {
            set->insert(r);
        }
        window->onEvent(std::make_shared<kren::event::GetAchievementRecordEvent>(player, set));
    }

    // Names the clicked node directly, so neither a position on the screen nor the scroll offset
    // plays a part.
    void click(const std::shared_ptr<zek::cluster::ClusterObject>& node)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = node;
        window->onEvent(event);
    }

    std::vector<std::string> webCalls() { return context->web->taken(); }

    // Must stay the first member: members are initialised in the order they are declared, and ui,
    // context and scene are all taken from it.
    krentest::WindowScene<> s;
    krentest::UiFixture& ui = s.ui;
    std::shared_ptr<krentest::RealClientUiContext> context = s.context;
    std::shared_ptr<kren::client::AchievementStore> store;
    std::shared_ptr<krentest::RecordingSight> scene = s.scene;
    std::shared_ptr<AchievementWindow> window;
};

TEST_F(AchievementWindowTest, OpeningTitlesTheWindowAndAsksForThePlayersRecords)
{
    ASSERT_TRUE(window);
    // Takes out whatever was asked for while the window was being made, so that the comparison
    // below sees just the request sent by open.
    webCalls();
    // The second argument is the id of the achievement to scroll to; -1 asks for none.
    window->open(otherId, -1);
    EXPECT_TRUE(window->isOpenBitSet());
    EXPECT_TRUE(scene->isModalOpen());
    EXPECT_EQ(webCalls(), std::vector<std::string> { "getAchievement 777" });
    const auto title = window->findObject(0x66ce52db);
    const auto header = window->findObject(AchievementWindow::headerNode);
    ASSERT_TRUE(title && header);
    EXPECT_EQ(meshText(*title, 0), "TITLE");
    EXPECT_EQ(meshText(*header, 0x741549de), "HEAD");
    EXPECT_EQ(meshText(*header, 0x6ec53a8b), "NOTE");
    // The count text as stored would show its placeholders unfilled: the header has no place for it.
    EXPECT_EQ(meshText(*header, 0x11a46db3), "<none>");
    // The list is already there although no records have arrived yet.
    EXPECT_TRUE(window->scrollList());
}

TEST_F(AchievementWindowTest, RowsShowTheMasterAndTheRecord)
{
    // Each master covers a case: 1 and 2 are secret, 4 has a reward, 5 and 6 can be repeated, and
    // 7 comes last with a negative order, so sorting has to move it to the front.
    setMasters({ master(1, 1, true, false, 0), master(2, 2, true, false, 0), master(3, 3, false, false, 0),
        master(4, 4, false, false, 50), master(5, 5, false, true, 0), master(6, 6, false, true, 0),
        master(7, -3, false, false, 0) });
    window->open(ownId, -1);
    // Masters 1, 3 and 7 get no record. Records 2 and 4 are unfinished, 5 was earned in a game and
    // 6 without one.
    deliver(ownId,
        { record(2, "4", 0, 0), record(4, "", 0, 0), record(5, "", 1700000000, 120, "G-1", 3),
            record(6, "", 1700000000, 7) });
    // Four records still give seven rows: the rows come from the masters, and a record merely
    // fills in its own.
    ASSERT_EQ(window->entries().size(), 7u);
    // In order of the masters' order: 7 (order -3) first.
    std::vector<int32_t> ids;
    for (const auto& entry : window->entries()) {
        ids.push_back(entry.master->id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t> { 7, 1, 2, 3, 4, 5, 6 }));
    // Finds a row by the id of its master, since the sorted position does not match the id. An
    // unknown id throws, which fails the test instead of dereferencing nothing.
    const auto row = [&](int32_t id) -> zek::cluster::ClusterObject& {
        for (const auto& entry : window->entries()) {
            if (entry.master->id == id) {
                return *entry.row;
            }
        }
        throw std::runtime_error("no row");
    };
    // Formatted by the same library function instead of written out, so the test does not depend
    // on how that time reads where it runs.
    const std::string when = kren::text::formatDateTime(1700000000);
    struct Case {
        int32_t id;
        std::string title; // of the plain title, or "<game>" + name when the game title shows
        std::string description; // "" hidden
        std::string date, repeat; // "" hidden
        bool achieved;
    };
    const Case cases[] = {
        // A secret one without a record: the secret title, no description.
        { 1, "???", "", "", "", false },
        // A secret one with an unfinished record: its name, description and progress.
        { 2, "name2", "desc2 (4/10<回>)", "", "", false },
        // Without a record, or with an empty progress text: the starting value.
        { 3, "name3", "desc3 (0/10<回>)", "", "", false },
        { 4, "name4", "desc4 (0/10<回>)", "", "", false },
        // Earned in a game more often than the cap: the game title and the cap.
        { 5, "<game>name5", "desc5", "last " + when, "99+ times", true },
        { 6, "name6", "desc6", "last " + when, "7 times", true },
        { 7, "name7", "desc7 (0/10<回>)", "", "", false },
    };
    for (const Case& c : cases) {
        const auto& r = row(c.id);
        // rfind with position 0 can match only at the start, so this asks whether the title begins
        // with the marker. The marker is 6 characters long, so substr(6) turns "<game>name5" into
        // "name5".
        const bool inGame = c.title.rfind("<game>", 0) == 0;
        EXPECT_EQ(meshShown(r, gameTitle), inGame) << c.id;
        EXPECT_EQ(meshShown(r, plainTitle), !inGame) << c.id;
        EXPECT_EQ(meshText(r, inGame ? gameTitle : plainTitle), inGame ? c.title.substr(6) : c.title) << c.id;
        EXPECT_EQ(meshText(r, inGame ? plainTitle : gameTitle), "") << c.id;
        EXPECT_EQ(meshShown(r, description), !c.description.empty()) << c.id;
        EXPECT_EQ(meshText(r, description), c.description) << c.id;
        EXPECT_EQ(meshShown(r, date), !c.date.empty()) << c.id;
        EXPECT_EQ(meshText(r, date), c.date) << c.id;
        EXPECT_EQ(meshShown(r, repeat), !c.repeat.empty()) << c.id;
        EXPECT_EQ(meshText(r, repeat), c.repeat) << c.id;
        EXPECT_EQ(meshShown(r, achievedFrame), c.achieved) << c.id;
        EXPECT_EQ(meshShown(r, openFrame), !c.achieved) << c.id;
        EXPECT_EQ(meshShown(r, achievedMark), c.achieved) << c.id;
        // Row 4 is not earned, so the reward shows for a master that has one, earned or not.
        EXPECT_EQ(meshShown(r, rewardAmount), c.id == 4) << c.id;
    }
    // The order is printed as it stands, minus sign included.
    EXPECT_EQ(meshText(row(7), order), "No.-3");
    EXPECT_EQ(meshText(row(4), rewardAmount), "50G");
    EXPECT_EQ(meshText(row(4), rewardLabel), "REWARD");
    // Two of the four records are earned.
    const auto header = window->findObject(AchievementWindow::headerNode);
    ASSERT_TRUE(header);
    // The second number counts the masters, 7, and not the 4 records delivered.
    EXPECT_EQ(meshText(*header, AchievementWindow::achievedCountMesh), "2 of 7");
}

TEST_F(AchievementWindowTest, TheHeaderCountsEveryEarnedRecordAgainstTheMasters)
{
    std::vector<std::shared_ptr<const Achievement>> masters;
    std::vector<std::shared_ptr<AchievementRecord>> records;
    for (int32_t id = 1; id <= 60; ++id) {
        masters.push_back(master(id, id, false, false, 0));
        // All 60 have a record with progress, but only ids 1 to 25 have a time and a count.
        // Counting records instead of earned ones would give 60.
        records.push_back(record(id, "1", id <= 25 ? 1600000000 + id : 0, id <= 25 ? 1 : 0));
    }
    setMasters(masters);
    window->open(ownId, -1);
    deliver(ownId, records);
    const auto header = window->findObject(AchievementWindow::headerNode);
    ASSERT_TRUE(header);
    EXPECT_EQ(meshText(*header, AchievementWindow::achievedCountMesh), "25 of 60");
    EXPECT_EQ(window->scrollList()->items().size(), 60u);
    // The lower scroll limit is the view height less the height of the content, here 60 * 79 =
    // 4740 pixels, so the last row can just reach the bottom of the view.
    EXPECT_FLOAT_EQ(window->scrollList()->scrollMin.y, window->scrollList()->getViewSize().y - 60 * 79.0f);
}

TEST_F(AchievementWindowTest, ATargetRowIsScrolledToTheTopAndAnUnknownOneShowsTheTop)
{
    std::vector<std::shared_ptr<const Achievement>> masters;
    for (int32_t id = 1; id <= 20; ++id) {
        // Ids run 10, 20 and so on while orders run 1, 2, so mistaking an id for a position would
        // show.
        masters.push_back(master(id * 10, id, false, false, 0));
    }
    setMasters(masters);
    // Id 80 is the eighth row, with seven rows of 79 pixels above it: -553. Id 10 is already the
    // first row, and both 999 and -1 match no master, so these stay at 0.
    const std::pair<int32_t, float> cases[]
        = { { 80, -79.0f * 7 }, { 999, 0.0f }, { -1, 0.0f }, { 10, 0.0f } };
    // The same window is opened again without being closed. The 999 case follows the scrolled one,
    // so it also shows that the old position is not kept.
    for (const auto& [target, position] : cases) {
        window->open(ownId, target);
        // An answer without records still fills the list, with one row for each master.
        deliver(ownId, {});
        EXPECT_FLOAT_EQ(window->scrollList()->scrollPosition().y, position) << target;
    }
    // Placed from the top of the list down, 79 pixels apart.
    const auto& items = window->scrollList()->items();
    ASSERT_EQ(items.size(), 20u);
    // y grows upwards: the first row sits at the view height and the fourth 3 * 79 = 237 pixels
    // below it.
    EXPECT_FLOAT_EQ(items[0]->locator().getPosition().y, window->scrollList()->getViewSize().y);
    EXPECT_FLOAT_EQ(items[3]->locator().getPosition().y, window->scrollList()->getViewSize().y - 3 * 79.0f);
}

TEST_F(AchievementWindowTest, OnlyTheRecordsOfThePlayerItWasOpenedForFillIt)
{
    setMasters({ master(1, 1, false, false, 0), master(2, 2, false, false, 0) });
    window->open(otherId, -1);
    // The own records, asked for by someone else, are not the shown player's.
    deliver(ownId, { record(1, "", 1600000000, 1) });
    EXPECT_TRUE(window->entries().empty());
    EXPECT_TRUE(window->scrollList()->items().empty());
    deliver(otherId, { record(2, "", 1600000000, 1) });
    ASSERT_EQ(window->entries().size(), 2u);
    EXPECT_TRUE(window->entries()[1].record);
    EXPECT_FALSE(window->entries()[0].record);

    // Reopened for the own player, a late answer for the other player changes nothing.
    window->open(ownId, -1);
    // Until the right answer comes, the rows of the previous fill are still there. Entry 1 keeping
    // its record and entry 0 having none shows that the late answer was dropped.
    deliver(otherId, { record(1, "", 1600000000, 1) });
    EXPECT_FALSE(window->entries()[0].record);
    EXPECT_TRUE(window->entries()[1].record);
    // The right answer replaces the earlier fill as a whole: the record of the other player's
    // entry 1 must not survive.
    deliver(ownId, { record(1, "", 1600000000, 1) });
    EXPECT_TRUE(window->entries()[0].record);
    EXPECT_FALSE(window->entries()[1].record);
}

TEST_F(AchievementWindowTest, RecordsWhileClosedChangeNothing)
{
    setMasters({ master(1, 1, false, false, 0) });
    // The window has never been opened here, so there is no player this answer could belong to.
    deliver(ownId, { record(1, "", 1600000000, 1) });
    EXPECT_TRUE(window->entries().empty());
    EXPECT_FALSE(window->isOpenBitSet());
}

TEST_F(AchievementWindowTest, ARowEarnedInAGameOpensItsRecordPageAfterTheDelay)
{
    std::vector<std::string> opened;
    // Collects the addresses in place of starting a browser; returning true reports the opening as
    // done.
    context->setBrowserOpener([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    // {2} takes the base and {1} the game id. The serial has no placeholder: it is appended, so 12
    // ends up as "&t=12".
    context->realClient->addresses().gameRecordPattern = "{2}?log={1}";
    context->realClient->addresses().gameRecordBase = "https://records.example/";
    setMasters({ master(1, 1, false, false, 0), master(2, 2, false, false, 0) });
    window->open(ownId, -1);
    // Both records are earned; they differ in the game id, so that alone decides whether a row can
    // be clicked.
    deliver(ownId, { record(1, "", 1600000000, 1, "G-77", 12), record(2, "", 1600000000, 1) });
    ASSERT_EQ(window->entries().size(), 2u);

    // Without a game id a click does nothing.
    click(window->entries()[1].row);
    EXPECT_FALSE(scene->blockingTimers().hasPending());
    click(window->entries()[0].row);
    // The press clip starts at once, while the page waits for the timer.
    EXPECT_EQ(window->entries()[0].row->currentAnimationId(), 0x1a678341u);
    scene->blockingTimers().tick({ 0.1, 1.0 });
    // Idle work runs after each tick. An empty list here therefore means that the delay is still
    // running, and not that an address is waiting for the next idle.
    context->onIdle(context);
    EXPECT_TRUE(opened.empty());
    scene->blockingTimers().tick({ 0.1, 1.0 });
    context->onIdle(context);
    EXPECT_EQ(opened, std::vector<std::string> { "https://records.example/?log=G-77&t=12" });
}

TEST_F(AchievementWindowTest, TheCloseButtonClosesAfterItsDelayAndKeepsTheRowsInTheList)
{
    setMasters({ master(1, 1, false, false, 0) });
    window->open(ownId, -1);
    deliver(ownId, {});
    const auto button = window->findObject(0x0cc22d2e);
    ASSERT_TRUE(button);
    click(button);
    // The clip starts at once although the window stays open for the delay.
    EXPECT_EQ(button->currentAnimationId(), 0x476566a0u);
    // The button has left its node: a second click finds nothing to press.
    EXPECT_EQ(window->findObject(0x0cc22d2e), nullptr);
    scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_TRUE(window->isOpenBitSet());
    // Neither half of the closing may happen early: the window is still open and the scene has not
    // been told.
    EXPECT_TRUE(scene->taken().empty());
    scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_FALSE(window->isOpenBitSet());
    EXPECT_EQ(scene->taken(), std::vector<std::string> { "windowClosed" });
    EXPECT_TRUE(window->entries().empty());
    // Closing clears the entries but leaves the row object in the list, so the two sizes differ
    // from here on.
    EXPECT_EQ(window->scrollList()->items().size(), 1u);

    // A closed window hears no clicks.
    const auto second = window->scrollList()->items().front();
    click(second);
    EXPECT_FALSE(scene->blockingTimers().hasPending());
}

} // namespace
