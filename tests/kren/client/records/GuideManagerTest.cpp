// Guide lines: a guide table written with the content toolkit's table writer into a temporary data
// root, read by the real client's guide manager, with the last game in the real settings store, the
// scenes registered with the client and the achievements of the recording web service. Draws use a
// generator seeded by the test.

#include "../../support/ClientFixture.h"

#include "TempDir.h"
#include "content/ContentCompiler.h"
#include "content/TableSchemas.h"
#include "content/TableWriter.h"
#include "engine/file/FileManager.h"
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideManager.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/client/session/Client.h"
#include "kren/framework/MemoryOption.h"
#include "kren/framework/Option.h"
#include "kren/resource/ResourcePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kren::client::Client;
using kren::client::GuideManager;
using G = kren::client::GuideManager;

// The scene kinds the guide manager tells apart when it reads a situation. A FakeSight carries one
// of these numbers in place of a real scene, so a test can set the screen the player came from
// without building it.
constexpr uint32_t kTitle = G::kTitleSightKind;
constexpr uint32_t kHome = G::kHomeSightKind;
constexpr uint32_t kBattle = G::kBattleSightKind;
constexpr uint32_t kLogo = 1085284643;

// One row of the guide table; every condition column starts as the any code.
struct Row {
    // A row left as it stands sets no condition and has priority 1 and weight 1, so it is a
    // candidate in any state. A test changes just the columns it is about, and the outcome then
    // depends on those alone.
    int32_t id = 1;
    int32_t situation = G::kAnyCode;
    int32_t areaType = G::kAnyCode;
    int32_t battleResult = G::kAnyCode;
    int32_t durationMinutes = 0;
    int32_t durationCond = G::kAnyCode;
    int32_t intervalMinutes = 0;
    int32_t intervalCond = G::kAnyCode;
    std::vector<std::pair<int32_t, int32_t>> achievements; // up to ten, the rest (0, any)
    int32_t priority = 1;
    int32_t probability = 1;
    int32_t groupId = 0;
    int32_t once = G::kAnyCode;
    int32_t emotion = 0;
    std::string text = "line";
};

// Writes the rows as one finished table file and creates the directories above it first. The
// ASSERT at the end leaves only this function: after a failed write the test is marked as failed,
// but the caller carries on with the load.
void writeTable(const std::filesystem::path& path, const std::vector<Row>& rows)
{
    std::filesystem::create_directories(path.parent_path());
    content::TableWriter writer(path.string());
    writer.table(content::schema::guide());
    for (const Row& row : rows) {
        // Cells go in by position, so their order here has to follow the columns of the guide
        // schema. A column added to the schema needs its cell at the same place. Each number is
        // widened to int64_t, which gives Cell a single integer type to hold.
        std::vector<content::Cell> cells { int64_t { row.id }, int64_t { row.situation },
            int64_t { row.areaType }, int64_t { row.battleResult }, int64_t { row.durationMinutes },
            int64_t { row.durationCond }, int64_t { row.intervalMinutes }, int64_t { row.intervalCond } };
        // The table has ten fixed pairs of achievement columns, so missing pairs are padded with
        // id 0 and the any code. A row with two pairs still gives 20 cells here, and 8 + 20 + 5 +
        // 1 = 34 in all. Pairs after the tenth are not written.
        for (size_t pair = 0; pair < 10; ++pair) {
            const auto [id, status]
                = pair < row.achievements.size() ? row.achievements[pair] : std::pair { 0, G::kAnyCode };
            cells.emplace_back(int64_t { id });
            cells.emplace_back(int64_t { status });
        }
        for (const int32_t value : { row.priority, row.probability, row.groupId, row.once, row.emotion }) {
            cells.emplace_back(int64_t { value });
        }
        cells.emplace_back(row.text);
        writer.row(cells);
    }
    ASSERT_TRUE(writer.finish()) << writer.error();
}

// The parts of a battle record that guide conditions look at. Times are in seconds on the same
// clock as the server time the tests set, and rank counts from 1 for the winner.
struct LastGame {
    uint32_t area = 0;
    int64_t start = 0;
    int64_t end = 0;
    uint32_t players = 4;
    uint32_t rank = 1;
};

class Guides : public ::testing::Test {
protected:
    // The root is joined with relative paths, hence the closing slash. It has to be set before the
    // first load, because load() writes below the same directory and the client then looks for the
    // table under this root.
    Guides() { harness.context->getFileManager().setRootDirectory(dir.str() + "/"); }

    // Writes the table below the data root and has the client load it as at start-up.
    void load(const std::vector<Row>& rows)
    {
        // The file has to be complete before the client reads it. A test may call load() again:
        // the new table replaces the guides of the earlier one, while the counts of guides already
        // shown stay in the settings.
        writeTable(dir.path() / std::string(kren::resource::client::guideTable), rows);
        client().loadAreaSettings();
    }
    // The scene the player came from, then the current one.
    void enter(uint32_t previous, uint32_t current)
    {
        // Two scene changes are needed, since the client learns the previous scene only by leaving
        // it. The order matters: with the two swapped, a guide for the time after a battle would
        // be judged as if the player were still in it.
        scenes.push_back(std::make_shared<krentest::FakeSight>(harness.client, previous));
        client().setCurrentSight(scenes.back());
        scenes.push_back(std::make_shared<krentest::FakeSight>(harness.client, current));
        client().setCurrentSight(scenes.back());
    }
    // Adds one game to the settings store, from which the guide manager takes the last game. The
    // game id is the same for each call, so a test that needs another last game clears the user
    // data first.
    void lastGame(const LastGame& game)
    {
        auto record = std::make_shared<kren::client::BattleRecord>();
        record->gameId = "G-1";
        record->area = game.area;
        record->startTime = game.start;
        record->endTime = game.end;
        record->playerNum = game.players;
        record->rank = game.rank;
        option().addBattleRecord(record);
    }
    // The ids keep the order in which the manager lists its candidates. Tests compare whole
    // vectors, so they check that order as well as the membership.
    std::vector<int32_t> candidateIds()
    {
        std::vector<int32_t> ids;
        const auto candidates = guides().collectCandidates();
        for (const auto& guide : *candidates) {
            ids.push_back(guide->id);
        }
        return ids;
    }
    // A guide that was never shown has no record at all, which counts as 0 here. Tests can thus
    // compare counts without asking first whether a record exists.
    int shownCount(int32_t id)
    {
        const auto record = option().findGuideRecord(id);
        return record ? record->count : 0;
    }

    // Looked up on each call instead of being kept as members, so the fixture holds no second
    // reference to objects that belong to the harness.
    Client& client() { return *harness.client; }
    GuideManager& guides() { return client().getGuideManager(); }
    kren::framework::Option& option() { return harness.context->getOption(); }

    // Members are destroyed from the last to the first: the scenes are released before the harness
    // whose client they point to, and the directory goes last, after the client that reads from
    // it. Keep this order when adding members.
    qvtest::TempDir dir;
    krentest::ClientHarness harness;
    std::vector<std::shared_ptr<krentest::FakeSight>> scenes;
};

TEST_F(Guides, TheTableIsReadColumnByColumnAndSortedByPriorityThenId)
{
    Row full;
    // Each column gets a value that differs from its default, so a column read from the wrong
    // place or skipped shows up in the checks below.
    full.id = 7;
    full.situation = G::kSituationTitle;
    full.areaType = G::kArea3;
    full.battleResult = G::kResultTop;
    full.durationMinutes = 30;
    full.durationCond = G::kGreater;
    full.intervalMinutes = 1440;
    full.intervalCond = G::kLess;
    // A pair with id 0 or with the any status sets no condition and is left out.
    full.achievements
        = { { 0, G::kAchieved }, { 11, G::kAchieved }, { 12, G::kAnyCode }, { 13, G::kNotAchieved } };
    full.priority = 2;
    full.probability = 9;
    full.groupId = 4;
    full.once = G::kOncePerGuide;
    full.emotion = 3;
    // Text outside ASCII, quotes and a piece of SQL have to come back unchanged, which shows that
    // the text travels as data and is never made part of a statement.
    full.text = "ようこそ 'quoted'; drop table guide";
    // Differs from the first row in its text alone, so the text tells which of the two rows was
    // kept.
    Row duplicate = full;
    duplicate.text = "a second row of id 7";
    std::vector<Row> rows { full, duplicate };
    // Two pairs of equal priority, 5 for guides 1 and 2 and 2 for guides 7 and 9, make the id
    // decide within a priority. The rows are written out of order, so the sorted list cannot come
    // out right just by following the file.
    for (const auto& [id, priority] :
        std::vector<std::pair<int32_t, int32_t>> { { 3, 1 }, { 1, 5 }, { 9, 2 }, { 2, 5 } }) {
        Row row;
        row.id = id;
        row.priority = priority;
        rows.push_back(row);
    }
    load(rows);

    const auto set = guides().guides();
    // Six rows went in, but two of them share id 7.
    ASSERT_EQ(set->size(), 5u);
    const auto& guide = *set->at(7);
    EXPECT_EQ(guide.situation, G::kSituationTitle);
    EXPECT_EQ(guide.areaType, G::kArea3);
    EXPECT_EQ(guide.battleResult, G::kResultTop);
    // The table gives minutes and the guide holds seconds: 30 becomes 1800, and the interval of
    // 1440 minutes becomes 86400, one day. Conditions can then be compared directly with
    // differences of timestamps.
    EXPECT_EQ(guide.battleDuration, 30 * 60);
    EXPECT_EQ(guide.battleDurationCond, G::kGreater);
    EXPECT_EQ(guide.battleInterval, 1440 * 60);
    EXPECT_EQ(guide.battleIntervalCond, G::kLess);
    EXPECT_EQ(guide.achievements,
        (std::vector<std::pair<int32_t, int32_t>> { { 11, G::kAchieved }, { 13, G::kNotAchieved } }));
    EXPECT_EQ(guide.priority, 2);
    EXPECT_EQ(guide.probability, 9);
    EXPECT_EQ(guide.groupId, 4);
    EXPECT_EQ(guide.once, G::kOncePerGuide);
    EXPECT_EQ(guide.emotion, 3);
    EXPECT_EQ(guide.text, "ようこそ 'quoted'; drop table guide") << "the first row of an id stays";

    std::vector<int32_t> order;
    const auto sorted = guides().sortedGuides();
    for (const auto& listed : *sorted) {
        order.push_back(listed->id);
    }
    // Highest priority first, then the lowest id: priority 5 gives 1 and 2, priority 2 gives 7 and
    // 9, and priority 1 gives 3.
    EXPECT_EQ(order, (std::vector<int32_t> { 1, 2, 7, 9, 3 }));
}

TEST_F(Guides, AMissingOrForeignTableLeavesNoGuidesAndCreatesNothing)
{
    // One guide is loaded first, so the empty set further down is the effect of the failed load
    // and not just the starting state. A failed load drops the old guides instead of keeping them.
    load({ Row {} });
    ASSERT_EQ(guides().guides()->size(), 1u);

    const auto missing = dir.path() / "nowhere/guide.db";
    EXPECT_FALSE(guides().loadGuideDatabase(missing.string()));
    EXPECT_TRUE(guides().guides()->empty());
    EXPECT_TRUE(guides().sortedGuides()->empty());
    // Trying to read a missing table must not leave a new file behind, since a later start would
    // then find a table without content.
    EXPECT_FALSE(std::filesystem::exists(missing));
    // With no guides there is nothing to draw from, and the answer is null. Callers have to check
    // for it before they use the guide.
    EXPECT_EQ(guides().pickGuide(0, 0), nullptr);

    // A well-formed file of the same format that holds the dialog table instead. The load has to
    // fail on what the file contains, not on whether it can be opened.
    const auto foreign = dir.path() / "other.db";
    content::TableWriter writer(foreign.string());
    writer.table(content::schema::dialog());
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(guides().loadGuideDatabase(foreign.string()));
    EXPECT_TRUE(guides().guides()->empty());
}

// Every condition code of the table, one guide per case: whether it is a candidate in that state.
TEST_F(Guides, EachConditionCodeHoldsExactlyWhenItsStateDoes)
{
    // A fixed server time keeps the interval cases independent of the clock of the machine.
    constexpr int64_t now = 2'000'000'000;
    // The game starts 7200 seconds before now and ends 5400 seconds before it. Its duration is
    // therefore 1800 seconds, or 30 minutes, and the interval since its end is 90 minutes. The
    // duration and interval cases are built around these two numbers.
    const LastGame top { 3, now - 7200, now - 7200 + 1800, 4, 1 }; // 30 minutes, ended two hours ago
    struct Case {
        const char* name;
        Row row;
        std::optional<LastGame> last;
        // First the previous scene, then the current one. This default applies only where a case
        // leaves the field out: a case that writes empty braces here gets a pair of zeros, and so
        // scenes of kind 0 on both sides. The area, placing, duration and interval cases do that,
        // as their verdict comes from the last game alone.
        std::pair<uint32_t, uint32_t> scenes { kLogo, kHome };
        bool discarded = false;
        // Has no default, so a case that stops before this field would expect false. Each case
        // below gives all six values.
        bool holds;
    };
    // This helper and the four after it start from a default row and set a single condition, so a
    // wrong verdict points to that condition and no other.
    const auto situation = [](int32_t code) {
        Row row;
        row.situation = code;
        return row;
    };
    const auto area = [](int32_t code) {
        Row row;
        row.areaType = code;
        return row;
    };
    const auto result = [](int32_t code) {
        Row row;
        row.battleResult = code;
        return row;
    };
    const auto duration = [](int32_t minutes, int32_t cond) {
        Row row;
        row.durationMinutes = minutes;
        row.durationCond = cond;
        return row;
    };
    const auto interval = [](int32_t minutes, int32_t cond) {
        Row row;
        row.intervalMinutes = minutes;
        row.intervalCond = cond;
        return row;
    };
    const auto game = [&](uint32_t areaNumber, uint32_t rank, uint32_t players = 4) {
        // Copies the 30-minute game and changes area, placing and number of players, so the times
        // remain valid whatever the case asks for.
        LastGame made = top;
        made.area = areaNumber;
        made.rank = rank;
        made.players = players;
        return made;
    };
    // Three rules run through the cases. A code the manager does not know sets no condition, so
    // situation 12345, area 99, placing 98 and comparison 97 all hold. A condition on the last
    // game fails when there is none, except a duration of 0 minutes, which sets no condition. A
    // comparison has the game's value on the left: with a game of 30 minutes, "> 29" holds and ">
    // 30" does not. Most comparisons are tried on both sides of their limit to catch an
    // off-by-one.
    const std::vector<Case> cases {
        { "no condition", Row {}, std::nullopt, { kLogo, kHome }, false, true },
        // Situations, read against the scene before the home screen, or the asking scene's own.
        { "never", situation(G::kSituationNever), top, { kTitle, kHome }, false, false },
        { "title after title", situation(G::kSituationTitle), std::nullopt, { kTitle, kHome }, false, true },
        { "title after battle", situation(G::kSituationTitle), top, { kBattle, kHome }, false, false },
        { "title on title", situation(G::kSituationTitle), std::nullopt, { kHome, kTitle }, false, true },
        { "title on battle", situation(G::kSituationTitle), std::nullopt, { kTitle, kBattle }, false, false },
        { "battle after battle", situation(G::kSituationBattle), top, { kBattle, kHome }, false, true },
        { "battle after discarded battle", situation(G::kSituationBattle), top, { kBattle, kHome }, true,
            false },
        { "battle after title", situation(G::kSituationBattle), top, { kTitle, kHome }, false, false },
        { "battle on battle", situation(G::kSituationBattle), top, { kHome, kBattle }, false, true },
        { "other situation", situation(12345), std::nullopt, { kLogo, kHome }, false, true },
        // Areas of the last game.
        { "area 0", area(G::kArea0), game(0, 1), {}, false, true },
        { "area 0 not 1", area(G::kArea0), game(1, 1), {}, false, false },
        { "area 1", area(G::kArea1), game(1, 1), {}, false, true },
        { "area 2", area(G::kArea2), game(2, 1), {}, false, true },
        { "area 2 not 3", area(G::kArea2), game(3, 1), {}, false, false },
        { "area 3", area(G::kArea3), game(3, 1), {}, false, true },
        { "area 4", area(G::kArea4), game(4, 1), {}, false, true },
        { "area 5", area(G::kArea5), game(5, 1), {}, false, true },
        { "area 6", area(G::kArea6), game(6, 1), {}, false, true },
        { "area 6 not 5", area(G::kArea6), game(5, 1), {}, false, false },
        { "area 4 or 5: 4", area(G::kArea4Or5), game(4, 1), {}, false, true },
        { "area 4 or 5: 5", area(G::kArea4Or5), game(5, 1), {}, false, true },
        { "area 4 or 5: 3", area(G::kArea4Or5), game(3, 1), {}, false, false },
        { "area 3 to 5: 3", area(G::kArea3To5), game(3, 1), {}, false, true },
        { "area 3 to 5: 5", area(G::kArea3To5), game(5, 1), {}, false, true },
        { "area 3 to 5: 2", area(G::kArea3To5), game(2, 1), {}, false, false },
        { "area 3 to 5: 6", area(G::kArea3To5), game(6, 1), {}, false, false },
        { "area without a game", area(G::kArea0), std::nullopt, {}, false, false },
        { "unknown area code", area(99), std::nullopt, {}, false, true },
        // Placings of the last game.
        { "top", result(G::kResultTop), game(0, 1), {}, false, true },
        { "top not second", result(G::kResultTop), game(0, 2), {}, false, false },
        { "last of four", result(G::kResultLast), game(0, 4), {}, false, true },
        { "last of three", result(G::kResultLast), game(0, 3, 3), {}, false, true },
        { "last not third of four", result(G::kResultLast), game(0, 3), {}, false, false },
        { "alone is top, not last", result(G::kResultLast), game(0, 1, 1), {}, false, false },
        { "middle second", result(G::kResultMiddle), game(0, 2), {}, false, true },
        { "middle third", result(G::kResultMiddle), game(0, 3), {}, false, true },
        { "middle not last", result(G::kResultMiddle), game(0, 4), {}, false, false },
        { "middle not top", result(G::kResultMiddle), game(0, 1), {}, false, false },
        { "placing without a game", result(G::kResultTop), std::nullopt, {}, false, false },
        { "unknown placing code", result(98), std::nullopt, {}, false, true },
        // The last game lasted 30 minutes.
        { "duration != 30", duration(30, G::kNotEqual), top, {}, false, false },
        { "duration != 29", duration(29, G::kNotEqual), top, {}, false, true },
        { "duration > 29", duration(29, G::kGreater), top, {}, false, true },
        { "duration > 30", duration(30, G::kGreater), top, {}, false, false },
        { "duration <= 30", duration(30, G::kLessOrEqual), top, {}, false, true },
        { "duration <= 29", duration(29, G::kLessOrEqual), top, {}, false, false },
        { "duration < 31", duration(31, G::kLess), top, {}, false, true },
        { "duration < 30", duration(30, G::kLess), top, {}, false, false },
        { "duration >= 30", duration(30, G::kGreaterOrEqual), top, {}, false, true },
        { "duration >= 31", duration(31, G::kGreaterOrEqual), top, {}, false, false },
        { "duration == 30", duration(30, G::kEqual), top, {}, false, true },
        { "duration == 31", duration(31, G::kEqual), top, {}, false, false },
        { "duration without a game", duration(30, G::kEqual), std::nullopt, {}, false, false },
        { "duration of 0 minutes", duration(0, G::kEqual), std::nullopt, {}, false, true },
        { "duration, unknown comparison", duration(30, 97), std::nullopt, {}, false, true },
        // The last game ended 90 minutes ago.
        { "interval > 89", interval(89, G::kGreater), top, {}, false, true },
        { "interval > 90", interval(90, G::kGreater), top, {}, false, false },
        { "interval == 90", interval(90, G::kEqual), top, {}, false, true },
        { "interval < 90", interval(90, G::kLess), top, {}, false, false },
        { "interval >= 1440", interval(1440, G::kGreaterOrEqual), top, {}, false, false },
        { "interval <= 90", interval(90, G::kLessOrEqual), top, {}, false, true },
        { "interval != 90", interval(90, G::kNotEqual), top, {}, false, false },
        { "interval without a game", interval(90, G::kEqual), std::nullopt, {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client and its settings are shared by all the cases, so each one first removes the
        // game its predecessor left. This has to come before lastGame(), or the new record would
        // be wiped as well.
        harness.context->getOption().clearUserData();
        if (c.last) {
            lastGame(*c.last);
        }
        harness.context->setServerTime(now);
        enter(c.scenes.first, c.scenes.second);
        // The flag belongs to the client and would otherwise carry over from the case with a
        // discarded battle into those after it. It is set again only where a case asks for it,
        // after the scene change.
        client().clearFlags(Client::kBattleRecordDiscarded);
        if (c.discarded) {
            client().setFlags(Client::kBattleRecordDiscarded);
        }
        load({ c.row });
        // Two truth values are compared: whether the candidates are exactly guide 1, and whether
        // the case expects that. An empty list matches a case that does not hold.
        EXPECT_EQ(candidateIds() == std::vector<int32_t> { 1 }, c.holds);
    }
}

TEST_F(Guides, AchievementPairsAskTheOwnRecordsEachStatusInTurn)
{
    // Achievement 11 is the only one the player has; 12 stands for one still open.
    harness.context->web->achieved = { 11 };
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        bool holds;
    };
    // The pairs of a guide are joined by "and". The sixth case asks for 12 as both open and
    // achieved, which cannot be: its third pair has to fail the guide although the first two hold,
    // so no pair is skipped or replaced by a later one of the same id.
    const Case cases[] = {
        { { { 11, G::kAchieved } }, true },
        { { { 12, G::kAchieved } }, false },
        { { { 12, G::kNotAchieved } }, true },
        { { { 11, G::kNotAchieved } }, false },
        { { { 11, G::kAchieved }, { 12, G::kNotAchieved } }, true },
        { { { 11, G::kAchieved }, { 12, G::kNotAchieved }, { 12, G::kAchieved } }, false },
        // A status code outside the table sets no condition.
        { { { 12, 4711 } }, true },
    };
    for (const Case& c : cases) {
        Row row;
        row.achievements = c.pairs;
        load({ row });
        // The table has a single row, so the number of candidates alone tells whether it held.
        EXPECT_EQ(candidateIds().size(), c.holds ? 1u : 0u)
            << c.pairs.size() << " pairs, first " << c.pairs[0].first;
    }
}

TEST_F(Guides, OnlyTheHighestPriorityAmongTheHoldingGuidesRemains)
{
    std::vector<Row> rows;
    // Each entry is id, priority and situation. The guide with the highest priority, 9, can never
    // hold, so conditions have to be tested before priorities are compared. The other way round, 9
    // would win and leave no candidate at all.
    for (const auto& [id, priority, situation] : std::vector<std::tuple<int32_t, int32_t, int32_t>> {
             { 1, 3, G::kAnyCode }, { 2, 3, G::kAnyCode }, { 3, 9, G::kSituationNever },
             { 4, 5, G::kAnyCode }, { 5, 5, G::kAnyCode }, { 6, 1, G::kAnyCode } }) {
        Row row;
        row.id = id;
        row.priority = priority;
        row.situation = situation;
        rows.push_back(row);
    }
    load(rows);
    // The priority-9 guide never holds; priority 5 replaces the 3s and 1s.
    EXPECT_EQ(candidateIds(), (std::vector<int32_t> { 4, 5 }));
    // With no battle record, conditions on the last game drop their guides and leave the others.
    rows[3].battleResult = G::kResultTop;
    // Together with the placing condition on guide 4, this puts both guides of priority 5 out of
    // reach while there is no battle record.
    rows[4].intervalMinutes = 10;
    rows[4].intervalCond = G::kGreater;
    load(rows);
    // The next priority that has a holding guide takes over. It is 3, with guides 1 and 2, and
    // guide 6 with priority 1 stays out.
    EXPECT_EQ(candidateIds(), (std::vector<int32_t> { 1, 2 }));
}

TEST_F(Guides, TheDrawAvoidsThePreviousGuideUnlessItIsTheOnlyOne)
{
    Row first;
    first.id = 1;
    Row second = first;
    second.id = 2;
    load({ first, second });
    // Both guides weigh the same, so a draw that ignored the previous guide would return guide 1
    // about every second time. Fifty rounds without it leave no room for luck.
    for (int round = 0; round < 50; ++round) {
        const auto picked = guides().pickGuide(1, 0);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->id, 2);
    }
    // One count per pick, and only for the guide returned. Passing guide 1 as the previous one
    // does not count it as shown.
    EXPECT_EQ(shownCount(2), 50);
    EXPECT_EQ(shownCount(1), 0);

    // With guide 1 alone in the table, avoiding it would leave nothing to say, so the repeat is
    // allowed.
    load({ first });
    const auto again = guides().pickGuide(1, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 1);
}

// The draw's odds over many seeded draws: probability 0 weighs 1, and avoiding the previous guide
// keeps the others' ratio.
TEST_F(Guides, WeightsFollowTheProbabilitiesWithASeededGenerator)
{
    struct Case {
        std::vector<int32_t> probabilities; // of guides 1, 2, ...
        int32_t previous;
        std::vector<double> shares; // expected share of each guide
    };
    // A share is the guide's weight over the sum of weights. In the first case, 0 counts as 1,
    // which gives 1 / (1 + 3) = 0.25. In the third, guide 3 was shown last and drops out, so
    // weights 1 and 2 give 1/3 and 2/3. Previous id 0 matches no guide and excludes none.
    const Case cases[] = {
        { { 0, 3 }, 0, { 0.25, 0.75 } }, { { 1, 2, 3 }, 0, { 1.0 / 6, 2.0 / 6, 3.0 / 6 } },
        { { 1, 2, 3 }, 3, { 1.0 / 3, 2.0 / 3, 0.0 } },
        { { -5, 4 }, 0, { 1.0, 0.0 } }, // a negative probability is a very large weight
    };
    constexpr int draws = 6000;
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (size_t i = 0; i < c.probabilities.size(); ++i) {
            Row row;
            row.id = static_cast<int32_t>(i + 1);
            row.probability = c.probabilities[i];
            rows.push_back(row);
        }
        load(rows);
        // A manager of its own, because the seed goes in through the constructor. It starts
        // without guides and reads the file that load() has just written. The fixed seed makes the
        // generator produce the same numbers on each run.
        GuideManager seeded(client(), std::mt19937(20260101));
        ASSERT_TRUE(seeded.loadGuideDatabase(
            harness.context->getFileManager().fullPath(kren::resource::client::guideTable)));
        std::map<int32_t, int> seen;
        for (int i = 0; i < draws; ++i) {
            // The result is used without a null check: these rows set no condition and no once
            // code, so they remain candidates however often they were shown.
            ++seen[seeded.pickGuide(c.previous, 0)->id];
        }
        for (size_t i = 0; i < c.shares.size(); ++i) {
            // Looking up a guide that was never drawn adds it with a count of 0, which is the
            // share expected for the previous guide.
            const double share = static_cast<double>(seen[static_cast<int32_t>(i + 1)]) / draws;
            // With 6000 draws the standard deviation of a share is at most about 0.0065, reached
            // at a share of one half. The tolerance of 0.02 is roughly three times that. Fewer
            // draws would need a wider one.
            EXPECT_NEAR(share, c.shares[i], 0.02) << "guide " << i + 1 << " of " << c.shares.size();
        }
    }
}

TEST_F(Guides, TheSameSeedDrawsTheSameGuides)
{
    std::vector<Row> rows;
    for (int32_t id = 1; id <= 5; ++id) {
        Row row;
        row.id = id;
        // Weights of 10 to 50 make the draw uneven, so the test covers the weighted choice and not
        // just an even one.
        row.probability = id * 10;
        rows.push_back(row);
    }
    load(rows);
    const std::string path = harness.context->getFileManager().fullPath(kren::resource::client::guideTable);
    // Each call builds a fresh manager, so its generator starts again from the seed. The shown
    // counts do pile up in the shared settings from one call to the next, but these guides have no
    // once code, so the counts do not affect the draw.
    const auto sequence = [&](uint32_t seed) {
        GuideManager manager(client(), std::mt19937(seed));
        manager.loadGuideDatabase(path);
        std::vector<int32_t> ids;
        int32_t previous = 0;
        for (int i = 0; i < 40; ++i) {
            // Each result goes in as the previous guide of the next pick, as a caller would do it.
            // A single differing draw would therefore also change what the following picks can
            // choose from.
            previous = manager.pickGuide(previous, 0)->id;
            ids.push_back(previous);
        }
        return ids;
    };
    const auto once = sequence(7);
    EXPECT_EQ(sequence(7), once);
    EXPECT_NE(sequence(8), once);
    // Five guides of equal priority always leave another one to choose, so no guide may follow
    // itself.
    for (size_t i = 1; i < once.size(); ++i) {
        EXPECT_NE(once[i], once[i - 1]) << "draw " << i;
    }
}

TEST_F(Guides, AWantedGuideIsReturnedWhateverItsConditionsAndCounted)
{
    Row hidden;
    hidden.id = 5;
    hidden.groupId = 8;
    // A guide that no draw can return. If it comes back, that is because it was asked for by id.
    hidden.situation = G::kSituationNever;
    Row other;
    other.id = 6;
    load({ hidden, other });
    // The first argument is the previous guide, the second the wanted one. The wanted guide is
    // looked up directly, without its conditions or a draw.
    const auto wanted = guides().pickGuide(0, 5);
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(wanted->id, 5);
    EXPECT_EQ(shownCount(5), 1);
    // The pick counts the group of the guide as well as the guide itself, since the once-per-group
    // code depends on that count.
    ASSERT_NE(option().findGuideGroupRecord(8), nullptr);
    EXPECT_EQ(option().findGuideGroupRecord(8)->count, 1);
    // An id that is not in the table draws instead; 0 asks for no guide in particular.
    EXPECT_EQ(guides().pickGuide(0, 77)->id, 6);
    EXPECT_EQ(guides().pickGuide(0, 0)->id, 6);
    // Guide 6 was drawn twice, as guide 5 never holds. A pick that falls back to a draw is counted
    // like any other.
    EXPECT_EQ(shownCount(6), 2);

    load({ hidden });
    // The only guide left never holds and none is wanted, so the result is null. The count of 1
    // for guide 5 also shows that loading a table again does not reset what was shown.
    EXPECT_EQ(guides().pickGuide(0, 0), nullptr);
    EXPECT_EQ(shownCount(5), 1) << "nothing shown, nothing counted";
}

TEST_F(Guides, AGuideShownOnceStaysAwayAcrossScenesAndRestarts)
{
    // Guides 1 to 3 share priority 2 and hide guide 4, whose priority is 1. Guide 4 can only
    // appear once the three others have dropped out, which makes it the sign that they have.
    Row once;
    once.id = 1;
    once.priority = 2;
    once.once = G::kOncePerGuide;
    Row groupOnce;
    groupOnce.id = 2;
    groupOnce.priority = 2;
    groupOnce.groupId = 9;
    groupOnce.once = G::kOncePerGroup;
    Row sameGroup = groupOnce;
    sameGroup.id = 3;
    Row plain;
    plain.id = 4;
    const std::vector<Row> rows { once, groupOnce, sameGroup, plain };
    load(rows);
    enter(kTitle, kHome);

    // Guides are asked for by id, so the test does not depend on the order of random draws. A
    // wanted guide counts as shown all the same, and guide 1 is gone from the candidates
    // afterwards.
    EXPECT_EQ(guides().pickGuide(0, 1)->id, 1);
    EXPECT_EQ(candidateIds(), (std::vector<int32_t> { 2, 3 }));
    EXPECT_EQ(guides().pickGuide(0, 2)->id, 2);
    // Group 9 was shown: neither of its once-per-group guides is a candidate now.
    EXPECT_EQ(candidateIds(), (std::vector<int32_t> { 4 }));
    enter(kBattle, kHome);
    EXPECT_EQ(candidateIds(), (std::vector<int32_t> { 4 })) << "a scene change forgets nothing";

    // A new run on the settings the first one saved.
    ASSERT_TRUE(option().save());
    // A copy of the stored key and text pairs. The cast is to a reference, so it throws if the
    // harness should ever use another kind of option store.
    const auto saved = dynamic_cast<kren::framework::MemoryOption&>(option()).texts();
    // A second client with its own settings and no memory of the first. It uses the same data root
    // and thus reads the table file written above.
    krentest::ClientHarness restarted;
    restarted.context->getFileManager().setRootDirectory(dir.str() + "/");
    for (const auto& [key, text] : saved) {
        // The texts have to be in the store before load() turns them into records, and the records
        // have to exist before the candidates are asked for.
        restarted.context->getOption().writeString(key, text);
    }
    restarted.context->getOption().load();
    restarted.client->loadAreaSettings();
    std::vector<int32_t> ids;
    const auto candidates = restarted.client->getGuideManager().collectCandidates();
    for (const auto& guide : *candidates) {
        ids.push_back(guide->id);
    }
    // The guide's own count is stored; group counts last one run.
    EXPECT_EQ(ids, (std::vector<int32_t> { 2, 3 }));
}

// The pack's own guide table, compiled from its source: every row reads, and a player always has a line.
TEST_F(Guides, ThePacksTableGivesALineAfterEveryScreen)
{
    const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / "content";
    std::string error;
    const auto entries = content::readManifest(source / "manifest.json", error);
    ASSERT_TRUE(entries) << error;
    // Manifest outputs are relative to the resource directory while the client's path includes it,
    // so the prefix is added before comparing. The test thus finds the very entry the client will
    // load.
    const auto entry = std::find_if(entries->begin(), entries->end(), [](const content::ResourceEntry& e) {
        return "resource/" + e.output == kren::resource::client::guideTable;
    });
    ASSERT_NE(entry, entries->end());
    const auto output = dir.path() / std::string(kren::resource::client::guideTable);
    // This test does not go through load(), so it creates the directory for the compiled table
    // itself.
    std::filesystem::create_directories(output.parent_path());
    ASSERT_EQ(content::compileEntry(*entry, source, output), "");
    client().loadAreaSettings();
    const auto set = guides().guides();
    // A lower bound, so that lines can be added to the pack without touching the test.
    ASSERT_GT(set->size(), 30u);
    for (const auto& [id, guide] : *set) {
        EXPECT_FALSE(guide->text.empty()) << "guide " << id;
    }

    constexpr int64_t now = 2'000'000'000;
    harness.context->setServerTime(now);
    // Only the last two scenes count for the draw: the player came from the title and is now on
    // the home screen. There is no game yet, so lines that depend on one cannot hold.
    enter(kLogo, kTitle);
    enter(kTitle, kHome);
    int32_t previous = 0;
    // Shown counts build up over the rounds, so lines limited to one showing drop out on the way.
    // A line has to be left even then, and the previous id makes the rounds vary where there is a
    // choice.
    for (int round = 0; round < 20; ++round) {
        const auto line = guides().pickGuide(previous, 0);
        ASSERT_NE(line, nullptr) << "round " << round;
        EXPECT_NE(line->situation, G::kSituationNever);
        previous = line->id;
    }
    // Area 2, a game of 1800 seconds that ended 1200 seconds ago, and fourth place among four
    // players, which is the last place.
    lastGame({ 2, now - 3000, now - 1200, 4, 4 });
    // The new game counts only together with the battle as the previous scene for lines that are
    // bound to the time after one.
    enter(kBattle, kHome);
    for (int round = 0; round < 20; ++round) {
        const auto line = guides().pickGuide(previous, 0);
        // The same client goes on from the first loop, with its counts and its previous guide, so
        // the lines for the last place must not run out within these twenty rounds either.
        ASSERT_NE(line, nullptr) << "round " << round;
        // The line for the last place outranks the general ones.
        EXPECT_EQ(line->battleResult, G::kResultLast) << "round " << round;
        previous = line->id;
    }
}

} // namespace
