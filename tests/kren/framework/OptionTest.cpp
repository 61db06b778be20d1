/*
 * Checks the option store from construction to delayed saving, using a MemoryOption whose settings
 * are a map of key and text. Constructing the store migrates old texts, load turns texts into
 * fields, and save writes the fields back; most tests follow that order and then look at the
 * fields, the texts or the write log. A fake clock drives the delayed save, which happens inside
 * tick and not on a thread of its own. The last tests read engine, server and cache constants from
 * the same map, where a text that does not fit gives way to the default.
 */
#include "kren/bincache/Settings.h"
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/framework/MemoryOption.h"
#include "kren/server/Base64.h"
#include "kren/server/ServerSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace kren::framework {
namespace {

using Texts = std::map<std::string, std::string, std::less<>>;
using namespace std::chrono_literals;

// The keys save writes, in its order, for a store whose 30 areas are known.
std::vector<std::string> fullSaveOrder()
{
    // The comparison is by position, so a key that is added or moved in save has to change here as
    // well. The list holds 20 keys, 30 area keys and 4 closing keys, 54 in all; the version key is
    // not among them.
    std::vector<std::string> keys = { "ACCESS_ID", "SECURITY_CODE", "HAS_VOSK_ID", "FILTERS", "BGM", "SE",
        "VOICE", "VOICE_DIR", "WINDOW_WIDTH", "WINDOW_HEIGHT", "CAMERA_INDEX", "BATTLE_LAYOUT",
        "BATTLE_TOGGLE_1", "BATTLE_TOGGLE_2", "BATTLE_TOGGLE_3", "BATTLE_TENPAI", "BATTLE_TIPS_OFF",
        "HAS_OFFER", "RATING_BEFORE_GAME", "SELECT_AREA" };
    for (int area = 0; area < 30; ++area)
        keys.push_back("AREA_GAME_MODE__" + std::to_string(area));
    for (const char* key :
        { "IS_AGREED", "IS_ALREADY_ENTER_NORMAL_BATTLE", "BATTLE_RECORDS", "GUIDE_RECORD_SET" })
        keys.emplace_back(key);
    return keys;
}

// The keys written by the last save.
std::vector<std::string> keysOfSave(MemoryOption& option)
{
    // The log keeps growing over the life of the store, and the migration during construction may
    // already have written to it. Remembering its length first separates this save's keys from the
    // earlier ones.
    const std::size_t before = option.writeLog().size();
    option.save();
    const std::vector<std::string> log = option.writeLog();
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
}

std::vector<int> filtersOf(Option& option)
{
    std::vector<int> copy;
    // The list is reachable only inside the callback, so it is copied out there for use after the
    // call returns.
    option.editFilterList([&](std::vector<int>& list) { copy = list; });
    return copy;
}

std::shared_ptr<client::BattleRecord> battle(const std::string& gameId)
{
    auto record = std::make_shared<client::BattleRecord>();
    record->gameId = gameId;
    return record;
}

TEST(OptionTest, AnEmptyFileLoadsTheDefaultsAndTheFirstSaveWritesEveryKey)
{
    MemoryOption option;
    option.load();
    EXPECT_EQ(option.accessId, 0u);
    EXPECT_EQ(option.securityCode.get(), "");
    EXPECT_FALSE(option.hasVoskId);
    EXPECT_TRUE(filtersOf(option).empty());
    // Unlike most settings, the volumes do not start at zero; a missing BGM, SE or VOICE text
    // gives 50.
    for (const auto& volume : option.volumes)
        EXPECT_EQ(volume, 50);
    EXPECT_EQ(option.windowWidth, 1280);
    EXPECT_EQ(option.windowHeight, 720);
    EXPECT_EQ(option.voiceDir + option.cameraIndex + option.battleLayout + option.battleToggle1
            + option.battleToggle2 + option.battleToggle3 + option.battleTenpai + option.selectArea,
        0);
    EXPECT_FALSE(
        option.battleTipsOff || option.hasOffer || option.isAgreed || option.isAlreadyEnterNormalBattle);
    EXPECT_EQ(option.ratingBeforeGame, 0.0);
    const std::map<int, int> areas = option.areaGameModes();
    // All 30 areas are present after load although the map holds no area key. The save below
    // relies on this, since it writes one key for each area known.
    ASSERT_EQ(areas.size(), 30u);
    for (const auto& [area, mode] : areas)
        EXPECT_EQ(mode, 0) << area;
    EXPECT_EQ(option.getBattleRecord(0), nullptr);
    EXPECT_TRUE(option.guideRecords().empty());
    EXPECT_EQ(option.maxCameraIndex, -1);
    EXPECT_EQ(option.aiStrategy, 2);
    EXPECT_EQ(option.botAiType, 2);

    // Defaults are written too, so the first save completes the file instead of storing just what
    // changed.
    EXPECT_EQ(keysOfSave(option), fullSaveOrder());
    const Texts texts = option.texts();
    EXPECT_EQ(texts.at("BGM"), "50");
    EXPECT_EQ(texts.at("WINDOW_WIDTH"), "1280");
    EXPECT_EQ(texts.at("RATING_BEFORE_GAME"), "0.0000000");
    EXPECT_EQ(texts.at("AREA_GAME_MODE__29"), "0");
    EXPECT_EQ(texts.at("HAS_VOSK_ID"), "0");
    EXPECT_EQ(texts.at("FILTERS"), "");
}

TEST(OptionTest, EveryStoredFieldRoundTrips)
{
    MemoryOption first;
    first.load();
    // Larger than the biggest signed 32-bit value, 2147483647, so a detour through int on the way
    // out or in would show.
    first.accessId = 4000000000u;
    first.securityCode = "秘密 code";
    first.hasVoskId = true;
    // Deliberately not in ascending order: the list must come back in the order it was given, not
    // sorted.
    first.editFilterList([](std::vector<int>& list) { list = { 3, 7, 0 }; });
    first.volumes[0] = 0;
    first.volumes[1] = 100;
    first.volumes[2] = 35;
    first.voiceDir = 5;
    first.windowWidth = 1920;
    first.windowHeight = 1080;
    first.cameraIndex = 2;
    first.battleLayout = 2;
    first.battleToggle1 = 1;
    first.battleToggle2 = 2;
    first.battleToggle3 = 3;
    first.battleTenpai = 1;
    first.battleTipsOff = true;
    first.hasOffer = true;
    // -12.25 has an exact binary form and needs only two of the seven stored decimals, so the test
    // may compare it with == after the round trip.
    first.ratingBeforeGame = -12.25;
    first.selectArea = 27;
    first.setAreaGameMode(4, 9);
    first.isAgreed = true;
    first.isAlreadyEnterNormalBattle = true;
    first.addGuideRecord(12);
    auto record = battle("game-1");
    record->point = tov::Bignum("-1200");
    first.addBattleRecord(record);
    first.save();

    // The second store shares nothing with the first but the saved texts, so a field that save or
    // load leaves out shows up here as its default. The texts also carry the current version,
    // which keeps the migration from touching the filters.
    MemoryOption second(first.texts());
    second.load();
    EXPECT_EQ(second.accessId, 4000000000u);
    EXPECT_EQ(second.securityCode.get(), "秘密 code");
    EXPECT_TRUE(second.hasVoskId);
    EXPECT_EQ(filtersOf(second), (std::vector<int> { 3, 7, 0 }));
    EXPECT_EQ(second.volumes[0], 0);
    EXPECT_EQ(second.volumes[1], 100);
    EXPECT_EQ(second.volumes[2], 35);
    EXPECT_EQ(second.voiceDir, 5);
    EXPECT_EQ(second.windowWidth, 1920);
    EXPECT_EQ(second.windowHeight, 1080);
    EXPECT_EQ(second.cameraIndex, 2);
    EXPECT_EQ(second.battleLayout, 2);
    EXPECT_EQ(second.battleToggle1, 1);
    EXPECT_EQ(second.battleToggle2, 2);
    EXPECT_EQ(second.battleToggle3, 3);
    EXPECT_EQ(second.battleTenpai, 1);
    EXPECT_TRUE(second.battleTipsOff);
    EXPECT_TRUE(second.hasOffer);
    EXPECT_EQ(second.ratingBeforeGame, -12.25);
    EXPECT_EQ(second.selectArea, 27);
    EXPECT_EQ(second.getAreaGameMode(4), 9);
    EXPECT_TRUE(second.isAgreed);
    EXPECT_TRUE(second.isAlreadyEnterNormalBattle);
    ASSERT_NE(second.findGuideRecord(12), nullptr);
    EXPECT_EQ(second.findGuideRecord(12)->count, 1);
    ASSERT_NE(second.getBattleRecord(0), nullptr);
    EXPECT_EQ(second.getBattleRecord(0)->gameId, "game-1");
    EXPECT_EQ(second.getBattleRecord(0)->point, tov::Bignum(-1200));
}

TEST(OptionTest, GetReadsTheLeadingDecimalAndKeepsTheDefaultOtherwise)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so "12abc" gives 12. With no digit at all, or a value outside int, the caller's
    // default 42 comes back instead of a clamped number.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        { "", 42 },
        { "12", 12 },
        { "  -7", -7 },
        { "+3", 3 },
        { "12abc", 12 },
        { "abc", 42 },
        { "-", 42 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", 42 }, // does not fit an int
        { "99999999999999999999999", 42 },
    };
    for (const auto& c : cases) {
        // No load is needed: get reads the text behind the key directly.
        MemoryOption option(Texts { { "KEY", c.text } });
        EXPECT_EQ(option.get("KEY", 42), c.expected) << '"' << c.text << '"';
    }
}

TEST(OptionTest, StoredTextsThatDoNotFitKeepTheDefaultOrAreClamped)
{
    // Two rules meet here. A text that gives no usable number keeps the default: "tall" leaves the
    // height at 720, and 1e400 is too large for a double and leaves 0.0. A number that can be read
    // but is out of range moves to the nearest limit: voice directory 9 becomes 5, width 0 becomes
    // 320, area 30 becomes 29.
    MemoryOption option(Texts {
        { "ACCESS_ID", "-1" },
        { "VOICE_DIR", "9" },
        { "CAMERA_INDEX", "-4" },
        { "WINDOW_WIDTH", "0" },
        { "WINDOW_HEIGHT", "tall" },
        { "BGM", "250" },
        { "SE", "-5" },
        { "BATTLE_LAYOUT", "7" },
        { "BATTLE_TOGGLE_2", "-1" },
        { "SELECT_AREA", "30" },
        { "RATING_BEFORE_GAME", "1e400" },
    });
    option.load();
    EXPECT_EQ(option.accessId, 0u);
    EXPECT_EQ(option.voiceDir, 5);
    EXPECT_EQ(option.cameraIndex, 0);
    EXPECT_EQ(option.windowWidth, 320);
    EXPECT_EQ(option.windowHeight, 720);
    EXPECT_EQ(option.volumes[0], 100);
    EXPECT_EQ(option.volumes[1], 0);
    EXPECT_EQ(option.battleLayout, 2);
    EXPECT_EQ(option.battleToggle2, 0);
    EXPECT_EQ(option.selectArea, 29);
    EXPECT_EQ(option.ratingBeforeGame, 0.0);

    // An account id is never clamped: 4294967295 is the largest that fits, and one more falls back
    // to 0. Leading blanks and trailing characters are tolerated as they are for int, so " 17x"
    // gives 17.
    const struct {
        const char* text;
        std::uint32_t expected;
    } accounts[]
        = { { "", 0 }, { "4294967295", 4294967295u }, { "4294967296", 0 }, { " 17x", 17 }, { "x17", 0 } };
    for (const auto& c : accounts) {
        MemoryOption account(Texts { { "ACCESS_ID", c.text } });
        account.load();
        EXPECT_EQ(account.accessId, c.expected) << c.text;
    }
    // "nan" would be accepted by many number parsers, but the store refuses it. A NaN is unequal
    // even to itself, so it would break later comparisons.
    const struct {
        const char* text;
        double expected;
    } ratings[]
        = { { "", 0.0 }, { "1523.5000000", 1523.5 }, { " -3.25", -3.25 }, { "nan", 0.0 }, { "x", 0.0 } };
    for (const auto& c : ratings) {
        MemoryOption rating(Texts { { "RATING_BEFORE_GAME", c.text } });
        rating.load();
        EXPECT_EQ(rating.ratingBeforeGame, c.expected) << c.text;
    }
}

TEST(OptionTest, RatingIsStoredInFixedNotationWithSevenDecimals)
{
    MemoryOption option;
    option.load();
    option.ratingBeforeGame = 1523.5;
    option.save();
    EXPECT_EQ(option.texts().at("RATING_BEFORE_GAME"), "1523.5000000");
    MemoryOption again(option.texts());
    again.load();
    EXPECT_EQ(again.ratingBeforeGame, 1523.5);
}

TEST(OptionTest, FilterListsAreStoredWithABlankBeforeEachValue)
{
    MemoryOption option;
    option.load();
    option.editFilterList([](std::vector<int>& list) { list = { 3, 7 }; });
    option.save();
    EXPECT_EQ(option.texts().at("FILTERS"), " 3 7");
    option.editFilterList([](std::vector<int>& list) { list.clear(); });
    option.save();
    EXPECT_EQ(option.texts().at("FILTERS"), "");

    // Reading stops at the first item that is not an int and keeps what came before: " 3x 7" gives
    // 3 and never reaches the 7, and 99999999999 ends the list after 1. A tab or a line break
    // separates values as well as a blank does.
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        { " 3 7", { 3, 7 } },
        { "3\t7\n", { 3, 7 } },
        { "", {} },
        { " 3 x 7", { 3 } },
        { " 3x 7", { 3 } },
        { " -2 4", { -2, 4 } },
        { " 1 99999999999 2", { 1 } },
    };
    for (const auto& c : cases) {
        // A current version keeps the migration away from the text.
        MemoryOption loaded(Texts { { "_VERSION_", "20200429" }, { "FILTERS", c.text } });
        loaded.load();
        EXPECT_EQ(filtersOf(loaded), c.expected) << '"' << c.text << '"';
    }
}

TEST(OptionTest, AreaGameModesAcceptOnlyAreasZeroToTwentyNine)
{
    MemoryOption option;
    option.load();
    // A valid change marks the store dirty once; 29 is the highest area accepted.
    option.setAreaGameMode(29, 2);
    EXPECT_EQ(option.dirtyCount(), 1);
    option.save();
    EXPECT_EQ(option.texts().at("AREA_GAME_MODE__29"), "2");
    EXPECT_EQ(option.getAreaGameMode(29), 2);

    // Areas just outside the range are ignored altogether: no entry is added, so the map stays at
    // 30, and the store is not marked dirty for them.
    option.setAreaGameMode(30, 2);
    option.setAreaGameMode(-1, 2);
    EXPECT_EQ(option.dirtyCount(), 1);
    EXPECT_EQ(option.areaGameModes().size(), 30u);
    EXPECT_EQ(option.getAreaGameMode(30), std::nullopt);
}

TEST(OptionTest, BattleRecordsKeepTheTwoNewestFirst)
{
    MemoryOption option;
    option.load();
    // A null record is ignored and does not mark the store dirty, so the three real adds below
    // bring the count to exactly 3.
    option.addBattleRecord(nullptr);
    EXPECT_EQ(option.dirtyCount(), 0);
    const auto a = battle("A");
    const auto b = battle("B");
    const auto c = battle("C");
    option.addBattleRecord(a);
    option.addBattleRecord(b);
    option.addBattleRecord(c);
    // These compare pointers: the list hands back the same shared record that was added. C is in
    // front, B behind it, and A was pushed out by the third add.
    EXPECT_EQ(option.getBattleRecord(0), c);
    EXPECT_EQ(option.getBattleRecord(1), b);
    EXPECT_EQ(option.getBattleRecord(2), nullptr);
    EXPECT_EQ(option.dirtyCount(), 3);
    // A reader keeps the dropped record alive.
    EXPECT_EQ(a->gameId, "A");
}

TEST(OptionTest, GuideRecordsCountUpAndOnlyANewOneMarksDirty)
{
    MemoryOption option;
    option.load();
    option.addGuideRecord(7);
    // Held across the next add on purpose. The store puts a new record with count 2 in place of
    // this one instead of changing it, so a reader can go on using its pointer.
    const auto first = option.findGuideRecord(7);
    option.addGuideRecord(7);
    ASSERT_NE(option.findGuideRecord(7), nullptr);
    EXPECT_EQ(option.findGuideRecord(7)->id, 7);
    EXPECT_EQ(option.findGuideRecord(7)->count, 2);
    EXPECT_EQ(option.guideRecords().size(), 1u);
    // Only the first add for id 7 marked the store dirty. The higher count alone starts no delayed
    // save and reaches the file with the next save that happens for another reason.
    EXPECT_EQ(option.dirtyCount(), 1);
    EXPECT_EQ(first->count, 1); // the record a reader holds does not change under it
    EXPECT_EQ(option.findGuideRecord(8), nullptr);

    // Group ids are unsigned: 0xFFFFFFF0 is 4294967280 and would not fit an int. Adding them does
    // not mark the store dirty, not even the first time.
    option.addGuideGroupRecord(0xFFFFFFF0u);
    option.addGuideGroupRecord(0xFFFFFFF0u);
    EXPECT_EQ(option.findGuideGroupRecord(0xFFFFFFF0u)->count, 2);
    EXPECT_EQ(option.dirtyCount(), 1);
    option.clearGuideGroupRecords();
    EXPECT_EQ(option.findGuideGroupRecord(0xFFFFFFF0u), nullptr);
}

TEST(OptionTest, ClearUserDataKeepsTheAccountAndWritesNoAreaKey)
{
    MemoryOption option(Texts { { "AREA_GAME_MODE__3", "4" }, { "ACCESS_ID", "77" }, { "SECURITY_CODE", "s" },
        { "HAS_VOSK_ID", "1" }, { "HAS_OFFER", "1" }, { "SELECT_AREA", "5" },
        { "RATING_BEFORE_GAME", "9.5" } });
    option.load();
    option.addBattleRecord(battle("A"));
    option.addGuideRecord(1);
    option.addGuideGroupRecord(2);
    // The battle and guide records just added have already marked the store dirty, so the check is
    // that the count does not rise, not that it is zero.
    const int dirtyBefore = option.dirtyCount();

    // Clearing resets the fields in memory but requests no save; the account id, the security code
    // and the Vosk flag stay. The area map becomes empty instead of going back to 30 zeros, and
    // this is why the next save has no area key to write.
    option.clearUserData();
    EXPECT_EQ(option.dirtyCount(), dirtyBefore);
    EXPECT_EQ(option.accessId, 77u);
    EXPECT_EQ(option.securityCode.get(), "s");
    EXPECT_TRUE(option.hasVoskId);
    EXPECT_FALSE(option.hasOffer);
    EXPECT_EQ(option.selectArea, 0);
    EXPECT_EQ(option.ratingBeforeGame, 0.0);
    EXPECT_TRUE(option.areaGameModes().empty());
    EXPECT_EQ(option.getBattleRecord(0), nullptr);
    EXPECT_EQ(option.findGuideGroupRecord(2), nullptr);

    const std::vector<std::string> keys = keysOfSave(option);
    // rfind with position 0 can match only at the start of the key, so 0 means that the key begins
    // with the prefix.
    for (const std::string& key : keys)
        EXPECT_NE(key.rfind("AREA_GAME_MODE_", 0), 0u) << key;
    const Texts texts = option.texts();
    EXPECT_EQ(texts.at("AREA_GAME_MODE__3"), "4"); // left in the file, loaded at the next start
    MemoryOption next(texts);
    next.load();
    // The old area mode 4 returns because save does not remove keys that it no longer writes. The
    // record lists do not return: their keys are written on each save, here with empty lists.
    EXPECT_EQ(next.getAreaGameMode(3), 4);
    EXPECT_EQ(next.getBattleRecord(0), nullptr);
    EXPECT_TRUE(next.guideRecords().empty());
}

TEST(OptionTest, MigrationRewritesFiltersOfOlderVersionsOnce)
{
    // Versions before 20200429 have their filters rewritten: 5 becomes 6, -3 is raised to 0 and 16
    // is lowered to 15. A version that is missing, empty or not a number counts as older. From
    // 20200429 on the filters stay as they are, as with the 9 under 30000101.
    const struct {
        const char* version; // nullptr: no version key
        const char* filters;
        const char* expectedFilters;
    } cases[] = {
        { "20200428", " 2 5 15", " 2 6 15" },
        { "20190101", " -3 16", " 0 15" },
        { "20200429", " 2 5 15", " 2 5 15" },
        { "20200430", " 2 5 15", " 2 5 15" },
        { "30000101", " 9", " 9" },
        { "abc", " 5", " 6" },
        { "", " 4 5", " 4 6" },
        { nullptr, " 5", " 6" },
        { nullptr, nullptr, "" },
    };
    for (const auto& c : cases) {
        Texts texts;
        if (c.version != nullptr)
            texts["_VERSION_"] = c.version;
        if (c.filters != nullptr)
            texts["FILTERS"] = c.filters;
        // The migration has run by the time the constructor returns, so the texts are read without
        // a load.
        MemoryOption option(texts);
        const Texts after = option.texts();
        SCOPED_TRACE(c.version == nullptr ? "(none)" : c.version);
        // The version ends up the same in every case, even where a newer one such as 30000101 was
        // stored.
        EXPECT_EQ(after.at("_VERSION_"), "20200429");
        // The key exists afterwards even when neither version nor filters were given; its text is
        // then empty.
        EXPECT_EQ(after.at("FILTERS"), c.expectedFilters);
        // The migration writes its texts at once and does not go through the dirty mark, so no
        // delayed save follows from it.
        EXPECT_EQ(option.dirtyCount(), 0);
    }

    // The current version writes nothing at all.
    MemoryOption current(Texts { { "_VERSION_", "20200429" }, { "FILTERS", " 5" } });
    EXPECT_TRUE(current.writeLog().empty());
    MemoryOption plain;
    // Construction has already stored 20200429, so asking for that version again has nothing to
    // do, while a later target does.
    EXPECT_FALSE(plain.migrate("20200429"));
    EXPECT_TRUE(plain.migrate("20200430"));
}

// A clock that moves only when a test says so, which makes the 500 ms limit testable to the
// millisecond without waiting.
class FakeClock {
public:
    SaveTimer::Now now()
    {
        // The function keeps a pointer to this object, not a copy of the time, so that later calls
        // to advance are seen. The clock must therefore outlive the store and stay in place; the
        // tests declare it before the store, which is then destroyed first.
        return [this] { return m_now; };
    }
    void advance(std::chrono::milliseconds step) { m_now += step; }

private:
    SaveTimer::Clock::time_point m_now {};
};

TEST(OptionTest, ABurstOfChangesIsSavedOnce500msAfterTheLastChange)
{
    FakeClock clock;
    MemoryOption option(Texts {}, clock.now());
    option.load();
    // The changes fall at 0, 200 and 400 ms and the loop ends at 600 ms. Each change restarts the
    // wait, so the save is due at 400 + 500 = 900 ms and not at 500 ms.
    for (int i = 0; i < 3; ++i) {
        option.markDirty();
        option.tick();
        clock.advance(200ms);
    }
    // 200 ms after the third change: 299 ms to go.
    clock.advance(299ms);
    option.tick();
    EXPECT_EQ(option.saveCount(), 0);
    // At 899 ms only 499 ms had passed since the last change; this step completes the 500.
    clock.advance(1ms);
    option.tick();
    EXPECT_EQ(option.saveCount(), 1);
    // The save has cleared the dirty mark, so further ticks find nothing to do even though each
    // comes more than 500 ms after the one before.
    for (int i = 0; i < 3; ++i) {
        clock.advance(600ms);
        option.tick();
    }
    EXPECT_EQ(option.saveCount(), 1);
}

TEST(OptionTest, ATickBefore500msDoesNotSaveAndOneAtOrAfterDoes)
{
    // The limit itself counts: 500 ms saves and 499 ms does not. A tick that comes very late still
    // saves just once.
    for (const auto wait : { 499ms, 500ms, 501ms, 10000ms }) {
        FakeClock clock;
        MemoryOption option(Texts {}, clock.now());
        option.load();
        option.markDirty();
        clock.advance(wait);
        option.tick();
        EXPECT_EQ(option.saveCount(), wait >= 500ms ? 1 : 0) << wait.count();
    }
    // A clean store never saves on its own.
    FakeClock clock;
    MemoryOption clean(Texts {}, clock.now());
    clock.advance(5000ms);
    clean.tick();
    EXPECT_EQ(clean.saveCount(), 0);
}

TEST(OptionTest, SetAccountSavesAtOnceAndAnExplicitSaveStopsThePendingOne)
{
    FakeClock clock;
    MemoryOption option(Texts {}, clock.now());
    option.load();
    // Leaves a delayed save pending, so that the test can tell whether the immediate save below
    // also cancels it.
    option.markDirty();
    option.setAccount(123, "code");
    EXPECT_EQ(option.saveCount(), 1);
    EXPECT_EQ(option.texts().at("ACCESS_ID"), "123");
    EXPECT_EQ(option.texts().at("SECURITY_CODE"), "code");
    clock.advance(1000ms);
    // The first change is now 1000 ms old and would be due, but setAccount has already saved it
    // along with the account. A count of 2 here would mean that the pending save survived.
    option.tick();
    EXPECT_EQ(option.saveCount(), 1);
}

} // namespace
} // namespace kren::framework

namespace kren::framework {
namespace {

// Checks that payload constants come from optional keys in the store, with the engine's own
// defaults when a key is missing or its table has the wrong size.
TEST(OptionPayloadTest, TheEnginesPayloadConstantsComeFromTheStoreWhenItHoldsThem)
{
    MemoryOption plain;
    plain.load();
    EXPECT_EQ(plain.payloadSettings().table, zek::crypto::PayloadSettings::defaults().table);
    EXPECT_EQ(plain.payloadSettings().salt, zek::crypto::PayloadSettings::defaults().salt);
    plain.save();
    // Never written into the settings file by the store itself.
    EXPECT_EQ(plain.texts().count("PAYLOAD_TABLE") + plain.texts().count("PAYLOAD_SALT"), 0u);

    // The table is stored as bytes, four for each word, so its decoded length must be
    // kInitialTableWords * 4.
    std::vector<std::uint8_t> table(zek::crypto::BlockCipher::kInitialTableWords * 4);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i % 251);
    MemoryOption configured(Texts { { "PAYLOAD_TABLE", server::base64Encode(table.data(), table.size()) },
        { "PAYLOAD_SALT", "our own salt" } });
    configured.load();
    const zek::crypto::PayloadSettings settings = configured.payloadSettings();
    // The words are put together with the first byte highest: bytes 0, 1, 2, 3 give 0x00010203 on
    // any machine.
    EXPECT_EQ(settings.table[0], 0x00010203u);
    EXPECT_EQ(settings.table[1], 0x04050607u);
    EXPECT_EQ(settings.salt, "our own salt");

    // A table of the wrong size keeps the default table.
    MemoryOption wrong(Texts { { "PAYLOAD_TABLE", server::base64Encode(table.data(), table.size() - 4) } });
    wrong.load();
    EXPECT_EQ(wrong.payloadSettings().table, zek::crypto::PayloadSettings::defaults().table);
}

TEST(OptionSecretsTest, TheServersValuesComeFromTheStoreAndBadOnesKeepTheirDefaults)
{
    const server::ServerSettings& serverDefaults = server::ServerSettings::defaults();
    const bincache::Settings& cacheDefaults = bincache::Settings::defaults();
    {
        MemoryOption plain;
        plain.load();
        // Saving before reading shows two things at once: the defaults are returned after a save
        // as well, and the save does not copy them into the texts.
        plain.save();
        const server::ServerSettings read = plain.serverSettings();
        EXPECT_EQ(read.keyStreamSeed, serverDefaults.keyStreamSeed);
        EXPECT_EQ(read.keyStreamLength, serverDefaults.keyStreamLength);
        EXPECT_EQ(read.initialPassphrase, serverDefaults.initialPassphrase);
        EXPECT_EQ(read.keySalt, serverDefaults.keySalt);
        EXPECT_EQ(read.requireLoginKey, serverDefaults.requireLoginKey);
        const bincache::Settings cache = plain.binaryCacheSettings();
        EXPECT_EQ(cache.cipherTable, cacheDefaults.cipherTable);
        EXPECT_EQ(cache.digestText, cacheDefaults.digestText);
        EXPECT_EQ(cache.lengthOrder, cacheDefaults.lengthOrder);
        EXPECT_EQ(cache.maxBlobBytes, cacheDefaults.maxBlobBytes);
        // The store never writes them into the settings file.
        for (const auto& [key, text] : plain.texts())
            EXPECT_TRUE(key.rfind("SERVER_", 0) != 0 && key.rfind("BINCACHE_", 0) != 0) << key;
    }

    std::array<std::uint8_t, 256> table {};
    // Each byte value occurs exactly once, in falling order, so a shifted or shortened table could
    // not compare equal.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(255 - i);
    const std::string digest(91, 'D');
    // Accepted values, some right at a limit: the seed is the largest unsigned 32-bit number, and
    // a stream length of 0 is allowed. The salt is 16 hex digits for 8 bytes, with 00 and ff first
    // to show that both digits of a byte are used.
    MemoryOption configured(Texts {
        { "SERVER_KEY_STREAM_SEED", "4294967295" },
        { "SERVER_KEY_STREAM_LENGTH", "0" },
        { "SERVER_INITIAL_PASSPHRASE", "0123456789abcdef" },
        { "SERVER_KEY_SALT", "00ff10ef20df30cf" },
        { "SERVER_REQUIRE_LOGIN_KEY", "1" },
        { "BINCACHE_CIPHER_TABLE", server::base64Encode(table.data(), table.size()) },
        { "BINCACHE_DIGEST_TEXT", digest },
        { "BINCACHE_LENGTH_BIG_ENDIAN", "1" },
        { "BINCACHE_MAX_BLOB_BYTES", "65536" },
    });
    configured.load();
    const server::ServerSettings read = configured.serverSettings();
    EXPECT_EQ(read.keyStreamSeed, 4294967295u);
    EXPECT_EQ(read.keyStreamLength, 0u);
    EXPECT_EQ(read.initialPassphrase, "0123456789abcdef");
    EXPECT_EQ(read.keySalt, (std::array<std::uint8_t, 8> { 0x00, 0xff, 0x10, 0xef, 0x20, 0xdf, 0x30, 0xcf }));
    EXPECT_TRUE(read.requireLoginKey);
    // No key was given for the version, so it keeps its default beside the configured values;
    // cipherInitial below does the same.
    EXPECT_EQ(read.version, serverDefaults.version);
    const bincache::Settings cache = configured.binaryCacheSettings();
    EXPECT_EQ(cache.cipherTable, table);
    EXPECT_EQ(cache.digestText, digest);
    EXPECT_EQ(cache.lengthOrder, bincache::LengthOrder::BigEndian);
    EXPECT_EQ(cache.maxBlobBytes, 65536u);
    EXPECT_EQ(cache.cipherInitial, cacheDefaults.cipherInitial);

    // Each bad text keeps its default, and one line names the key but never shows the text.
    const struct {
        const char* key;
        std::string text;
    } bad[] = {
        { "SERVER_KEY_STREAM_SEED", "4294967296" },
        { "SERVER_KEY_STREAM_SEED", " 77" },
        { "SERVER_KEY_STREAM_SEED", "-77" },
        { "SERVER_KEY_STREAM_LENGTH", "1048577" },
        { "SERVER_KEY_STREAM_LENGTH", "12x" },
        { "SERVER_INITIAL_PASSPHRASE", "0123456789abcde" },
        { "SERVER_INITIAL_PASSPHRASE", "0123456789abcdef0" },
        { "SERVER_INITIAL_PASSPHRASE", "0123456789abcd\te" },
        { "SERVER_KEY_SALT", "00ff10ef20df30c" },
        { "SERVER_KEY_SALT", "00ff10ef20df30cg" },
        { "SERVER_REQUIRE_LOGIN_KEY", "yes" },
        { "BINCACHE_CIPHER_TABLE", server::base64Encode(table.data(), 255) },
        { "BINCACHE_CIPHER_TABLE", "not base64 at all" },
        { "BINCACHE_DIGEST_TEXT", std::string(90, 'D') },
        { "BINCACHE_DIGEST_TEXT", std::string(90, 'D') + "\x80" },
        { "BINCACHE_LENGTH_BIG_ENDIAN", "2" },
        { "BINCACHE_MAX_BLOB_BYTES", "0" },
        { "BINCACHE_MAX_BLOB_BYTES", "268435457" },
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        MemoryOption option(Texts { { c.key, c.text } });
        option.load();
        // Capturing starts after load, so only what the two readers below print is counted.
        testing::internal::CaptureStderr();
        const server::ServerSettings s = option.serverSettings();
        const bincache::Settings b = option.binaryCacheSettings();
        const std::string log = testing::internal::GetCapturedStderr();
        // All fields are compared each time, not just the one with the bad text, so a bad value
        // that spilled into another setting would be noticed.
        EXPECT_EQ(s.keyStreamSeed, serverDefaults.keyStreamSeed);
        EXPECT_EQ(s.keyStreamLength, serverDefaults.keyStreamLength);
        EXPECT_EQ(s.initialPassphrase, serverDefaults.initialPassphrase);
        EXPECT_EQ(s.keySalt, serverDefaults.keySalt);
        EXPECT_EQ(s.requireLoginKey, serverDefaults.requireLoginKey);
        EXPECT_EQ(b.cipherTable, cacheDefaults.cipherTable);
        EXPECT_EQ(b.digestText, cacheDefaults.digestText);
        EXPECT_EQ(b.lengthOrder, cacheDefaults.lengthOrder);
        EXPECT_EQ(b.maxBlobBytes, cacheDefaults.maxBlobBytes);
        // Both readers ran, yet one line is expected, because only the reader that owns the key
        // reports it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.key), std::string::npos) << log;
        // Past the time stamp ("%F %T" and a blank), nothing of the text shows.
        ASSERT_GT(log.size(), 20u);
        // The stamp takes 10 characters for the date, 1 blank, 8 for the time and 1 more blank, 20
        // in all. It has to be cut off because bad texts such as "0" and "2" would otherwise be
        // found among its digits.
        EXPECT_EQ(log.substr(20).find(c.text), std::string::npos) << log;
    }
}

} // namespace
} // namespace kren::framework
