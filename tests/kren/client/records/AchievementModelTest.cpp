// The achievement model: texts by condition type, the master set and its order, the records' marks and
// merges, and the store the web-service client keeps.

#include "../../support/ClientFixture.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/PlayerLevelStore.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Achievement;
using kren::client::AchievementRecord;
using kren::client::AchievementRecordSet;
using kren::client::AchievementSet;
using kren::client::AchievementStore;
using kren::client::PlayerLevel;
using kren::client::PlayerLevelMaster;
using kren::client::PlayerLevelSet;

// The name carries the id, so a test can tell which of two achievements with one id was kept:
// "name 5" against "second". Secret and repeatable are off; the tests that need them call the
// constructor themselves.
std::shared_ptr<Achievement> master(
    int32_t id, int32_t type, int32_t order = 0, std::string param1 = "", std::string param2 = "")
{
    return std::make_shared<Achievement>(id, "name " + std::to_string(id), "", 0, 0, order, false, false,
        type, std::move(param1), std::move(param2), "", 0);
}

// Takes the three dates as initDate, date, activeDate, an order other than the constructor's,
// which wants activeDate second, initDate fifth and date eighth. All are int64_t, so a swap would
// compile without a warning.
std::shared_ptr<AchievementRecord> record(int32_t id, int64_t initDate, int64_t date, int64_t activeDate,
    std::string progress = "", std::shared_ptr<const Achievement> link = {})
{
    auto made = std::make_shared<AchievementRecord>(
        id, activeDate, 1, std::move(progress), initDate, "g0", 1, date, "g1", 2);
    // The constructor takes no master, so it is linked afterwards. Without a link the record's
    // master stays null, which some cases below rely on.
    made->master = std::move(link);
    return made;
}

// Only levels 1 and 12 exist. The gap lets the tests ask for a well-formed level number, such as 5
// or 7, that names no level.
std::shared_ptr<PlayerLevelMaster> levels()
{
    auto set = std::make_shared<PlayerLevelSet>();
    set->add(std::make_shared<PlayerLevel>(1, "Novice", "N", 0, 0, 0, 0, -1, 0));
    set->add(std::make_shared<PlayerLevel>(12, "Expert", "E", 0, 0, 0, 0, -1, 0));
    auto master = std::make_shared<PlayerLevelMaster>();
    master->setLevels(set);
    return master;
}

TEST(AchievementModel, TextsByConditionType)
{
    struct Case {
        int32_t type;
        const char* goal;
        const char* start;
        const char* unit;
    };
    // The parameters are "p1" and "p2" themselves, so the goal column shows where each type takes
    // its goal from: 200 and 210 from the second parameter, 400 to 700 from the first, 310 from a
    // fixed 8. Levels (700) start at 1 instead of 0, and types that are not known give three empty
    // texts.
    const Case cases[] = {
        { 100, "1", "0", "<回>" },
        { 110, "1", "0", "<回>" },
        { 200, "p2", "0", "<回>" },
        { 210, "p2", "0", "<回>" },
        { 300, "1", "0", "<回>" },
        { 310, "8", "0", "<ピース>" },
        { 400, "p1", "0", "<回>" },
        { 410, "p1", "0", "<回>" },
        { 500, "p1", "0", "<日>" },
        { 510, "p1", "0", "<日>" },
        { 600, "p1", "0", "<G>" },
        { 700, "p1", "1", "" },
        { 0, "", "", "" },
        { 999, "", "", "" },
    };
    for (const Case& c : cases) {
        const auto a = master(1, c.type, 0, "p1", "p2");
        EXPECT_EQ(a->getGoalValue(), c.goal) << c.type;
        EXPECT_EQ(a->getStartValue(), c.start) << c.type;
        EXPECT_EQ(a->getUnitSuffix(), c.unit) << c.type;
    }
}

// Secret alone gives 1 and both together give 3, so secret holds the bit of value 1 and repeatable
// the bit of value 2.
TEST(AchievementModel, FlagsFromSecretAndRepeatable)
{
    const Achievement both(1, "", "", 0, 0, 0, true, true, 100, "", "", "", 0);
    const Achievement secret(2, "", "", 0, 0, 0, true, false, 100, "", "", "", 0);
    const Achievement neither(3, "", "", 0, 0, 0, false, false, 100, "", "", "", 0);
    EXPECT_EQ(both.flags, 3u);
    EXPECT_EQ(secret.flags, 1u);
    EXPECT_TRUE(secret.isSecret());
    EXPECT_FALSE(secret.isRepeatable());
    EXPECT_EQ(neither.flags, 0u);
}

TEST(AchievementModel, FormatsValuesByType)
{
    const auto known = levels();
    struct Case {
        int32_t type;
        const char* value;
        const char* shown;
    };
    // Type 600 sets the last four digits apart, 1234567 becoming 123 and 4567, but 99999 stays
    // whole although it has five digits. Type 700 reads the whole value as a level number and
    // shows that level's name, or nothing if the number or the level is no good. The other types
    // here pass the value through, even when it is no number.
    const Case cases[] = {
        { 600, "1234567", "123<万>4567" },
        { 600, "99999", "99999" },
        { 700, "12", "Expert" },
        { 700, "1", "Novice" },
        { 700, "5", "" }, // no such level
        { 700, "", "" },
        { 700, "12a", "" },
        { 700, "99999999999", "" }, // beyond 32 bits
        { 400, "1234567", "1234567" },
        { 100, "abc", "abc" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(master(1, c.type)->formatValue(known.get(), c.value), c.shown) << c.type << " " << c.value;
    }
    // Without a level master no name can be looked up, so the answer is empty and the null pointer
    // is not followed.
    EXPECT_EQ(master(1, 700)->formatValue(nullptr, "12"), "");
}

TEST(AchievementModel, ProgressTexts)
{
    const auto known = levels();
    struct Case {
        int32_t type;
        const char* progress;
        const char* shown;
    };
    // An empty progress falls back to the start value of the master's type and is then formatted
    // like any other. Type 700 is the exception, and 999 has an empty start value to begin with.
    const Case cases[] = {
        { 100, "", "0" }, // the start value
        { 100, "3", "3" },
        { 600, "", "0" },
        { 600, "1234567", "123<万>4567" },
        { 700, "12", "Expert" },
        { 700, "7", "" },
        { 700, "", "" }, // no progress names no level, the start text is not used
        { 999, "", "" },
    };
    for (const Case& c : cases) {
        // The condition type comes from the linked master, not from the record, so each case links
        // an achievement of its own type.
        const auto r = record(1, 1, 1, 1, c.progress, master(1, c.type));
        EXPECT_EQ(r->getProgressText(known.get()), c.shown) << c.type << " " << c.progress;
    }
    EXPECT_EQ(record(1, 1, 1, 1, "3")->getProgressText(known.get()), ""); // no master
}

TEST(AchievementModel, ContextTextsReadTheClientsLevels)
{
    krentest::ClientHarness harness;
    auto& context = harness.context;
    // The overloads that take a context find the level master in the web-service client, so it is
    // placed there instead of being passed along.
    context->web->levels = levels();
    const auto level = master(1, 700, 0, "12");
    EXPECT_EQ(level->getGoalText(*context), "Expert");
    EXPECT_EQ(level->getStartText(*context), "Novice");
    EXPECT_EQ(record(1, 1, 1, 1, "1", level)->getProgressText(*context), "Novice");
    EXPECT_EQ(master(2, 310)->getGoalText(*context), "8");

    // The same achievement that just answered "Expert" now answers nothing: the levels are looked
    // up at each call and no earlier text is kept.
    context->web->levels.reset();
    EXPECT_EQ(level->getGoalText(*context), "");
}

TEST(AchievementModel, SetKeepsFirstAndSortsByOrderThenId)
{
    AchievementSet set;
    set.add(master(5, 100, 0));
    // A second achievement with id 5 must be ignored, not replace the first and not be counted
    // twice.
    set.add(std::make_shared<Achievement>(5, "second", "", 0, 0, 0, false, false, 100, "", "", "", 0));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.find(5)->name, "name 5");
    EXPECT_EQ(set.find(6), nullptr);

    AchievementSet sorting;
    sorting.add(master(7, 100, 2));
    sorting.add(master(9, 100, 1));
    sorting.add(master(3, 100, 2));
    std::vector<int32_t> ids;
    // Id 9 leads with order 1. Ids 3 and 7 share order 2, so the id decides between them, although
    // 7 was added first.
    const auto sorted = sorting.toSortedList();
    for (const auto& a : *sorted) {
        ids.push_back(a->id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t> { 9, 3, 7 }));
}

// The order compared is the linked master's, and the date is the record's date, not its initDate
// or activeDate. In the first case date 50 wins over 100 even though its master's order is 5
// against 1.
TEST(AchievementModel, NextUnmarkedPicksEarliestThenOrderThenId)
{
    const auto low = master(1, 100, 1);
    const auto high = master(2, 100, 5);
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<AchievementRecord>> records;
        int32_t expected; // 0: none
    };
    auto marked = record(4, 1, 10, 1, "", low);
    marked->setMarked(true);
    const Case cases[] = {
        { "earlier date", { record(1, 1, 100, 0, "", low), record(2, 1, 50, 0, "", high) }, 2 },
        { "equal dates, lower order", { record(1, 1, 50, 0, "", low), record(2, 1, 50, 0, "", high) }, 1 },
        { "equal dates and orders, lower id",
            { record(7, 1, 50, 0, "", high), record(3, 1, 50, 0, "", high) }, 3 },
        { "unachieved and marked never", { record(1, 0, 1, 0, "", low), marked }, 0 },
        { "no master never", { record(1, 1, 1, 0) }, 0 },
        { "empty", {}, 0 },
    };
    for (const Case& c : cases) {
        AchievementRecordSet set;
        for (const auto& r : c.records) {
            set.insert(r);
        }
        const auto next = set.nextUnmarked();
        EXPECT_EQ(next ? next->id : 0, c.expected) << c.what;
    }
}

TEST(AchievementModel, MarkUpToAndUnmarkAfter)
{
    struct Case {
        int64_t initDate;
        int64_t activeDate;
        bool markedBefore;
        bool afterMarkUpTo100;
        bool afterUnmarkAfter100;
    };
    // An initDate of 0 means not achieved: markUpTo passes such a record over, and unmarkAfter
    // takes its mark away even with an activeDate of 50. For the achieved ones the limit 100
    // belongs to the marked side: 100 is marked and stays marked, 101 is not marked and loses its
    // mark. A negative activeDate counts as early.
    const Case cases[] = {
        { 1, 100, false, true, false },
        { 1, 100, true, true, true },
        { 1, 101, false, false, false },
        { 1, 101, true, true, false },
        { 0, 50, false, false, false },
        { 0, 50, true, true, false },
        { 1, -5, false, true, false },
    };
    for (const Case& c : cases) {
        AchievementRecordSet marking;
        AchievementRecordSet unmarking;
        // Each operation gets its own record, because the sets share the objects they are given:
        // the marks are read back through a and b, and one shared record would mix both results.
        auto a = record(1, c.initDate, 0, c.activeDate);
        auto b = record(1, c.initDate, 0, c.activeDate);
        a->setMarked(c.markedBefore);
        b->setMarked(c.markedBefore);
        marking.insert(a);
        unmarking.insert(b);
        marking.markUpTo(100);
        unmarking.unmarkAfter(100);
        EXPECT_EQ(a->isMarked(), c.afterMarkUpTo100)
            << c.initDate << " " << c.activeDate << " " << c.markedBefore;
        // unmarkAfter can only take marks away, so a record that was unmarked before must still be
        // unmarked, whatever the last column says.
        EXPECT_EQ(b->isMarked(), c.markedBefore && c.afterUnmarkAfter100)
            << c.initDate << " " << c.activeDate << " " << c.markedBefore;
    }
}

TEST(AchievementModel, MergeKeepsMarksAndMasterAndTakesNewValues)
{
    const auto link = master(1, 100);
    AchievementRecordSet set;
    auto old = record(1, 10, 10, 10, "2", link);
    old->setMarked(true);
    set.insert(old);

    // The incoming record has neither mark nor master, as both belong to the client's side of the
    // merge. They must come from the old record, while progress and the three dates come from the
    // new one.
    set.merge(record(1, 20, 30, 40, "5"));
    const auto merged = set.find(1);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->isMarked());
    EXPECT_EQ(merged->master, link);
    EXPECT_EQ(merged->progress, "5");
    EXPECT_EQ(merged->initDate, 20);
    EXPECT_EQ(merged->date, 30);
    EXPECT_EQ(merged->activeDate, 40);
    // A reader holding the old record keeps what it read.
    EXPECT_EQ(old->progress, "2");

    auto fresh = record(2, 1, 1, 1, "x", link);
    // With no older record of that id there is nothing to carry over, so the set keeps the very
    // object it was given; the check compares pointers.
    set.merge(fresh);
    EXPECT_EQ(set.find(2), fresh);
    EXPECT_EQ(set.size(), 2u);
}

TEST(AchievementModel, StoreMastersRecordsAndClear)
{
    AchievementStore store;
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(store.getMasters(), nullptr);
    EXPECT_EQ(store.findMaster(1), nullptr);
    // The record set exists from the start, unlike the masters, so callers may read it before
    // anything was loaded.
    ASSERT_NE(store.getRecords(), nullptr);

    auto set = std::make_shared<AchievementSet>();
    set->add(master(2, 100, 9));
    set->add(master(1, 100, 3));
    store.setMasters(set);
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.findMaster(2)->id, 2);
    ASSERT_EQ(store.getSortedMasters()->size(), 2u);
    EXPECT_EQ(store.getSortedMasters()->front()->id, 1);

    AchievementRecordSet reply;
    reply.insert(record(1, 5, 5, 5, "", store.findMaster(1)));
    // An initDate of 0 makes this record known but not achieved, which isAchieved must answer like
    // an unknown id.
    reply.insert(record(2, 0, 0, 0, "", store.findMaster(2)));
    store.mergeRecords(reply);
    EXPECT_TRUE(store.isAchieved(1));
    EXPECT_FALSE(store.isAchieved(2)); // not reached yet
    EXPECT_FALSE(store.isAchieved(3)); // unknown

    // Clearing drops the records and the loaded state but not the masters, so isLoaded may be
    // false while findMaster still answers.
    store.clear();
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(store.getRecords()->size(), 0u);
    EXPECT_FALSE(store.isAchieved(1));
    EXPECT_EQ(store.findMaster(2)->id, 2); // the masters stay
}

} // namespace
