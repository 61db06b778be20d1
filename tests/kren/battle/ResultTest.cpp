/*
 * Pins down the texts a result panel shows and the timed count of its level points. The formatting
 * checks are tables of input and exact string, with text ids shown in brackets by a stand-alone
 * lookup. The win-line checks feed commands argument by argument and watch stderr for the log
 * line. The level checks go through LevelRun: it builds a finish event, prepares a LevelProgress
 * from it, then advances it frame by frame against a display that writes down each call.
 * Thresholds have to be filled in before the progress is prepared, and the display reads the
 * progress at the moment it is called.
 */
#include "kren/battle/Result.h"

#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/FinishGameEvent.h"
#include "tov/Command.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kren::battle::Result;
using tov::Bignum;

// Texts by id shown as "[id]", so a line shows which texts it is made of.
std::string textOf(std::uint32_t id)
{
    return "[" + std::to_string(id) + "]";
}

// With fu of 0 or less the rows expect neither fu nor points: han 1, 2 and 3 each have a text of
// their own, and the other counts put the number before one shared text. With positive fu the line
// is fu, han and points.
struct HeaderCase {
    std::int32_t fu;
    std::int32_t han;
    std::string points;
    std::string expected;
};

class ResultHeaderTest : public testing::TestWithParam<HeaderCase> { };

// The text lookup is passed in as a function, so the expected strings depend on ids alone and not
// on loaded texts.
TEST_P(ResultHeaderTest, LineOfFuHanAndPoints)
{
    const HeaderCase& c = GetParam();
    EXPECT_EQ(Result::headerText(c.fu, c.han, c.points, textOf), c.expected);
}

// Points made of digits only are split at ten thousand: 123456 gives 12, the marked 万, then 3456,
// while 3900 stays whole. A sign or a dash makes the text fail the digit test, so "+8000" comes
// through unchanged. Empty points still leave the space after the han text.
INSTANTIATE_TEST_SUITE_P(Table, ResultHeaderTest,
    testing::Values(HeaderCase { 0, 1, "8000", "[1650613126]" }, HeaderCase { 0, 2, "16000", "[625858359]" },
        HeaderCase { 0, 3, "24000", "[1380640673]" }, HeaderCase { 0, 4, "32000", "4[1278112258]" },
        HeaderCase { 0, 0, "0", "0[1278112258]" }, HeaderCase { -20, 6, "", "6[1278112258]" },
        HeaderCase { 30, 3, "3900", "30[2031321127] 3[1109778350] 3900" },
        HeaderCase { 40, 13, "123456", "40[2031321127] 13[1109778350] 12<万>3456" },
        // Anything but digits is shown as it came.
        HeaderCase { 30, 4, "2000-3900", "30[2031321127] 4[1109778350] 2000-3900" },
        HeaderCase { 30, 4, "+8000", "30[2031321127] 4[1109778350] +8000" },
        HeaderCase { 30, 1, "", "30[2031321127] 1[1109778350] " }));

TEST(ResultHanTest, EmptyWithoutFu)
{
    // hanText takes han first and fu second, the reverse of headerText. So this is 1 han with 0
    // fu, which gives nothing, and the next line is 2 han with 30 fu.
    EXPECT_EQ(Result::hanText(1, 0, textOf), "");
    EXPECT_EQ(Result::hanText(2, 30, textOf), "2[1109778350]");
    EXPECT_EQ(Result::hanText(-1, 30, textOf), "-1[1109778350]");
}

TEST(ResultReadIntegerTest, NumbersOnlyWithoutThrowing)
{
    // The whole text has to be one number: a leading space or a trailing letter makes it nothing,
    // not a partial value. One sign is accepted, two are not. 2147483647 is the highest 32-bit
    // value and is read; 99999999999 does not fit and gives nothing instead of a clamped number.
    const std::map<std::string, std::optional<std::int32_t>> cases { { "30", 30 }, { "-2", -2 }, { "+3", 3 },
        { "0", 0 }, { "", std::nullopt }, { "x", std::nullopt }, { "3x", std::nullopt },
        { " 3", std::nullopt }, { "99999999999", std::nullopt }, { "-", std::nullopt },
        { "2147483647", 2147483647 }, { "++1", std::nullopt } };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Result::readInteger(text), expected) << text;
    }
}

// A malformed win line ends nothing: fu, han and points that are not numbers are read as nothing.
TEST(ResultWinTest, AMalformedWinLineIsShownWithoutThrowing)
{
    Result result(nullptr, Result::kindWin);
    tov::Command command;
    // The order is the one used in the next test: a leading argument, the points, the fu, then
    // yaku name and han in pairs. Here the fu is a word, one han has a letter after its digit and
    // the last han is empty.
    for (const char* arg : { "zz", "3900", "thirty", "riichi", "1x", "tsumo", "" }) {
        command.addArg(arg);
    }
    EXPECT_NO_THROW(result.showWin(command));
}

// The han of a win line are added in 64 bits: counts that each fit 32 bits but whose total does not
// give the nearest 32-bit end and a log line, never an overflow.
TEST(ResultWinTest, TheHanTotalStopsAtThe32BitEnds)
{
    // `total` is what totalHan returns and `logged` says whether the out-of-range line is
    // expected. The pairs may be incomplete: a yaku name with no han after it adds 0.
    struct Case {
        std::vector<std::string> pairs; // yaku name, han, ...
        std::int32_t total;
        bool logged;
    };
    // A han that is no number adds 0, so "x" and "1" give 1. The fourth row uses both 32-bit ends
    // and still totals 0, so nothing is clamped or logged. In the fifth, 2147483647 + 1 is one too
    // many and gives the upper end; in the last, -2147483648 - 1 gives the lower end.
    const Case cases[] = {
        { { "riichi", "1", "tsumo", "1", "dora", "3" }, 5, false },
        { { "riichi", "x", "tsumo", "1" }, 1, false },
        { { "riichi" }, 0, false },
        { { "a", "2147483647", "b", "-2147483648", "c", "1" }, 0, false },
        { { "a", "2147483647", "b", "1" }, std::numeric_limits<std::int32_t>::max(), true },
        { { "a", "2147483647", "b", "2147483647", "c", "2147483647" },
            std::numeric_limits<std::int32_t>::max(), true },
        { { "a", "-2147483648", "b", "-1" }, std::numeric_limits<std::int32_t>::min(), true },
    };
    for (const Case& c : cases) {
        tov::Command command;
        for (const char* arg : { "A0", "8000", "30" }) {
            command.addArg(arg);
        }
        for (const std::string& arg : c.pairs) {
            command.addArg(arg.c_str());
        }
        // Capturing starts before totalHan is called, so a line logged by it or by showWin counts.
        // Google Test allows one stderr capture at a time, so each round has to fetch its text
        // before the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Result::totalHan(command), c.total) << command.toString(false);
        Result result(nullptr, Result::kindWin);
        EXPECT_NO_THROW(result.showWin(command));
        const std::string logged = testing::internal::GetCapturedStderr();
        // Both directions are checked: the line has to be there for a clamped total and has to be
        // absent for one that fits.
        EXPECT_EQ(logged.find("han total out of range") != std::string::npos, c.logged) << logged;
    }
}

// `element` is the constant for the text element that goes with the sign, returned together with
// the text.
struct FinalCase {
    std::string points;
    std::string text;
    std::uint32_t element;
};

class ResultFinalPointsTest : public testing::TestWithParam<FinalCase> { };

TEST_P(ResultFinalPointsTest, SignWholeAndSmallTenths)
{
    const FinalCase& c = GetParam();
    const auto [text, element] = Result::finalPointsText(Bignum(c.points));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(element, c.element);
}

// The points are shown in thousands with one tenth, and the rest is cut off, not rounded: 12399
// gives 12 and .3. Sign and element follow the full value, so 99 is still "+0" and positive, and
// -500 keeps its minus before a 0. In 1234567800 the 1234567 thousands split into 123 and 4567
// around 万, with .8 left over.
INSTANTIATE_TEST_SUITE_P(Table, ResultFinalPointsTest,
    testing::Values(FinalCase { "12300", "+12<.3 p>", Result::finalPositive },
        FinalCase { "-12300", "-12<.3 p>", Result::finalNegative },
        FinalCase { "0", "±0<.0 p>", Result::finalZero },
        FinalCase { "-500", "-0<.5 p>", Result::finalNegative },
        FinalCase { "12399", "+12<.3 p>", Result::finalPositive },
        FinalCase { "99", "+0<.0 p>", Result::finalPositive },
        FinalCase { "-1", "-0<.0 p>", Result::finalNegative },
        FinalCase { "1234567800", "+123<万>4567<.8 p>", Result::finalPositive },
        FinalCase { "-1234567800", "-123<万>4567<.8 p>", Result::finalNegative }));

TEST(ResultPointsTest, SignAndElement)
{
    // The second argument switches the form: when true, the G suffix is added and a positive
    // number loses its plus, so 31000 has none while 1000 has one. Zero has no sign here, unlike
    // the "±0" of the final points.
    EXPECT_EQ(Result::pointsText(Bignum(1000), false),
        std::make_pair(std::string("+1000"), Result::pointsPositive));
    EXPECT_EQ(Result::pointsText(Bignum(-1000), false),
        std::make_pair(std::string("-1000"), Result::pointsNegative));
    EXPECT_EQ(Result::pointsText(Bignum(0), false), std::make_pair(std::string("0"), Result::pointsZero));
    EXPECT_EQ(Result::pointsText(Bignum(31000), true),
        std::make_pair(std::string("31000< G>"), Result::pointsPositive));
    EXPECT_EQ(
        Result::pointsText(Bignum(-5), true), std::make_pair(std::string("-5< G>"), Result::pointsNegative));
}

// --- the level count

class Thresholds : public Result::LevelTable {
public:
    // A level without an entry gives 0, so tests list only the thresholds they need, and a bound
    // taken from an unlisted level is 0.
    std::int32_t rewardAmount(std::int32_t level) const override
    {
        const auto found = amounts.find(level);
        return found != amounts.end() ? found->second : 0;
    }
    bool isMaxLevel(std::int32_t level) const override { return level >= maxLevel; }
    std::map<std::int32_t, std::int32_t> amounts;
    std::int32_t maxLevel = 30;
};

// Writes down what LevelProgress asks its display to do. It holds a reference and reads the
// progress during the call, so each entry shows the state at that moment and not the end result.
class RecordingDisplay : public Result::LevelDisplay {
public:
    explicit RecordingDisplay(const Result::LevelProgress& progress)
        : progress(progress)
    {
    }
    void showLevelProgress(bool final) override
    {
        // Points into the level, width of the level, change still to come: counter 101 with bounds
        // 90 and 110 and 2 points left gives "11/20 +2".
        shown.push_back(std::to_string(progress.counter - progress.cursor.lower) + "/"
            + std::to_string(progress.cursor.upper - progress.cursor.lower) + " " + progress.changeText()
            + (final ? " final" : ""));
    }
    void showLevelChange(bool final) override
    {
        // The cursor's level is read at the call, so the entry shows the level the banner would
        // name.
        banners.push_back(std::to_string(progress.cursor.level) + (final ? " final" : ""));
    }
    void closeLevelSkip() override { ++skipCloses; }
    bool isBannerEntering() const override { return bannerEntering; }
    bool isSuppressed() const override { return suppressed; }
    void playSound(std::uint32_t soundId) override { sounds.push_back(soundId); }

    const Result::LevelProgress& progress;
    std::vector<std::string> shown;
    std::vector<std::string> banners;
    std::vector<std::uint32_t> sounds;
    int skipCloses = 0;
    bool bannerEntering = false;
    bool suppressed = false;
};

// A finish event for user 42 with the objects needed to play its level count. `display` refers to
// `progress`, which is therefore declared before it, and the whole object has to stay in place: a
// moved copy's display would still read the old progress.
struct LevelRun {
    LevelRun(std::int32_t levelBefore, std::int32_t levelAfter, std::int32_t before, std::int32_t after)
    {
        own.type = "user";
        kren::event::FinishGameEvent::Results results;
        results[own.pid] = { own.pid, { levelBefore, levelAfter, before, after } };
        // A second player with other numbers, so the progress has to pick the entry by the own
        // user's id.
        results[7] = { 7, { 25, 25, 0, 0 } };
        event = std::make_unique<kren::event::FinishGameEvent>(results);
    }
    // Kept apart from the constructor so that a test can fill `table` or change `own` first.
    void prepare() { progress.prepare(*event, true, &own, &table); }
    // Frames of `step` seconds until `seconds` have passed.
    void run(double seconds, double step = 0.05)
    {
        // Adding 0.05 repeatedly does not give exact sums. The small margin keeps a sum that lands
        // just under `seconds` from adding one more frame.
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            progress.advance(step, display);
            elapsed += step;
            // At most one time is noted per frame, and it is the time at the frame's end. That is
            // why the interval checks allow for the frame length or use steps that fit it.
            if (display.shown.size() > times.size()) {
                times.push_back(elapsed);
            }
        }
    }

    kren::client::UserInfo own { 42 };
    Thresholds table;
    std::unique_ptr<kren::event::FinishGameEvent> event;
    Result::LevelProgress progress;
    RecordingDisplay display { progress };
    double elapsed = 0.0;
    std::vector<double> times;
};

TEST(ResultLevelTest, CountsUpAfterTheWaitWithShrinkingIntervals)
{
    // Level 22 runs from the amount of level 21 to its own, 90 to 110. The count therefore starts
    // at 10 of 20 and its three steps show 11, 12 and 13.
    LevelRun run(22, 22, 100, 103);
    run.table.amounts = { { 21, 90 }, { 22, 110 } };
    run.prepare();
    ASSERT_TRUE(run.progress.applies);
    EXPECT_EQ(run.progress.changeText(), "+3");

    run.run(5.0);
    EXPECT_EQ(run.display.shown,
        (std::vector<std::string> { "11/20 +2", "12/20 +1", "13/20 +0", "13/20 +0 final" }));
    // One frame enters the wait, 1.5 s of waiting, then steps 0.3, 0.25 and 0.2 s apart.
    ASSERT_EQ(run.times.size(), 4u);
    EXPECT_NEAR(run.times[0], 0.05 + 1.5 + 0.3, 1e-6);
    EXPECT_NEAR(run.times[1] - run.times[0], 0.25, 1e-6);
    EXPECT_NEAR(run.times[2] - run.times[1], 0.2, 1e-6);
    // One sound per counted point; the closing "final" display adds none.
    EXPECT_EQ(run.display.sounds, (std::vector<std::uint32_t>(3, Result::soundLevelStep)));
    EXPECT_TRUE(run.display.banners.empty()) << "no level crossed";
    EXPECT_EQ(run.progress.cursor.state, 6);
    EXPECT_TRUE(run.progress.isDone());
    EXPECT_EQ(run.display.skipCloses, 1);
}

TEST(ResultLevelTest, IntervalBottomsOutAtATenth)
{
    LevelRun run(22, 22, 0, 10);
    run.table.amounts = { { 21, 0 }, { 22, 1000 } };
    run.prepare();
    // Frames of 0.01 s keep the error of a measured interval to about one frame, which the
    // tolerance of 0.011 below covers.
    run.run(10.0, 0.01);
    ASSERT_GE(run.times.size(), 10u);
    // The first interval of 0.3 s lies before the first display, so the list starts at 0.25. Each
    // interval is 0.05 s shorter than the one before until 0.1 is reached.
    const std::vector<double> expected { 0.25, 0.2, 0.15, 0.1, 0.1, 0.1, 0.1, 0.1 };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(run.times[i + 1] - run.times[i], expected[i], 0.011) << i;
    }
}

TEST(ResultLevelTest, NoChangeGoesStraightOn)
{
    LevelRun run(25, 25, 300, 300);
    run.prepare();
    // 1.55 s are 31 frames: one to enter the wait and 30 to fill its 1.5 s. The next frame is the
    // first that can count, and with nothing to count it moves on at once.
    run.run(1.55);
    EXPECT_EQ(run.progress.cursor.state, 3);
    run.run(0.05);
    EXPECT_EQ(run.progress.cursor.state, 4) << "on the first counting frame";
    EXPECT_TRUE(run.display.sounds.empty());
    run.run(0.1);
    EXPECT_EQ(run.display.shown.back(), "300/0 ±0 final") << "no thresholds without level records";
}

TEST(ResultLevelTest, CrossingUpRaisesTheLevelUnlessAtTheTop)
{
    // Counting 98, 99, 100, 101 meets the threshold 100 of level 29, so the level becomes 30. The
    // last step falls at about 2.3 s, well within the 3 s run, so what still holds state 4 is the
    // entering banner.
    LevelRun run(29, 30, 98, 101);
    run.table.amounts = { { 28, 80 }, { 29, 100 }, { 30, 120 } };
    run.prepare();
    run.display.bannerEntering = true;
    run.run(3.0);
    EXPECT_EQ(run.display.banners, (std::vector<std::string> { "30" }));
    EXPECT_EQ(run.progress.cursor.state, 4) << "waits while the banner enters";
    run.display.bannerEntering = false;
    run.run(0.1);
    ASSERT_FALSE(run.display.banners.empty());
    EXPECT_EQ(run.display.banners.back(), "30 final");

    // 118 to 125 passes the threshold 120, but the table's top level is 30, so the level stays and
    // no banner is asked for.
    LevelRun top(30, 30, 118, 125);
    top.table.amounts = { { 29, 100 }, { 30, 120 } };
    top.prepare();
    top.run(5.0);
    EXPECT_TRUE(top.display.banners.empty());
    EXPECT_EQ(top.progress.cursor.level, 30);
}

TEST(ResultLevelTest, CountingDownAtLevel21KeepsIt)
{
    LevelRun run(21, 21, 2, 0);
    run.table.amounts = { { 21, 50 } };
    run.prepare();
    EXPECT_EQ(run.progress.cursor.lower, 0) << "level 21 starts at 0";
    run.run(5.0);
    EXPECT_EQ(run.progress.cursor.level, 21);
    EXPECT_EQ(run.display.shown.front(), "1/50 -1");
    EXPECT_TRUE(run.display.banners.empty());

    // Level 23 starts at the amount of level 22, which is 100. Going from 101 to 99 leaves the
    // level at its lower end, so the banner names 22.
    LevelRun down(23, 22, 101, 99);
    down.table.amounts = { { 21, 80 }, { 22, 100 }, { 23, 120 } };
    down.prepare();
    down.run(5.0);
    EXPECT_EQ(down.display.banners.front(), "22");
}

TEST(ResultLevelTest, SkipJumpsToTheEndOnce)
{
    LevelRun run(22, 22, 0, 50);
    run.table.amounts = { { 22, 100 } };
    run.prepare();
    // After 2 s only the first of 50 points has been counted, at about 1.85 s, so the skip still
    // has work to do. One more frame has to show the end value, and a second skip reports false.
    run.run(2.0);
    EXPECT_TRUE(run.progress.skip());
    run.run(0.05);
    EXPECT_EQ(run.display.shown.back(), "50/100 +0 final");
    EXPECT_FALSE(run.progress.skip());
}

TEST(ResultLevelTest, SuppressedPanelCountsSilently)
{
    LevelRun run(22, 22, 0, 3);
    run.table.amounts = { { 22, 100 } };
    run.prepare();
    run.display.suppressed = true;
    run.run(5.0);
    EXPECT_TRUE(run.display.sounds.empty());
    EXPECT_EQ(run.progress.counter, 3);
}

TEST(ResultLevelTest, AppliesOnlyAboveLevel20ForOrdinaryKindsInShowingAreas)
{
    struct Case {
        std::string kind;
        std::int32_t level;
        bool area;
        bool applies;
    };
    // Level 20 is the last that does not count and 21 the first that does. The kinds that count
    // here are "user" and "masked"; an empty kind does not.
    for (const Case& c : { Case { "user", 21, true, true }, Case { "masked", 30, true, true },
             Case { "user", 20, true, false }, Case { "user", 25, false, false },
             Case { "pro", 25, true, false }, Case { "guest", 25, true, false },
             Case { "member", 25, true, false }, Case { "", 25, true, false } }) {
        LevelRun run(c.level, c.level, 0, 5);
        run.own.type = c.kind;
        run.progress.prepare(*run.event, c.area, &run.own, &run.table);
        EXPECT_EQ(run.progress.applies, c.applies) << c.kind << " " << c.level;
        // The finish message is noted even when no count applies, and isDone is then true at once,
        // so a caller waiting for it is not held up.
        EXPECT_TRUE(run.progress.finishReceived);
        EXPECT_EQ(run.progress.isDone(), !c.applies);
    }
    LevelRun stranger(25, 25, 0, 5);
    kren::client::UserInfo other(9);
    other.type = "user";
    stranger.progress.prepare(*stranger.event, true, &other, &stranger.table);
    EXPECT_FALSE(stranger.progress.applies) << "no entry for the own user";
    stranger.progress.prepare(*stranger.event, true, nullptr, &stranger.table);
    EXPECT_FALSE(stranger.progress.applies) << "no own record";
    EXPECT_FALSE(Result::LevelProgress().isDone()) << "not before the finish message";
}

// The count walks from the points before to the points after one step at a time: a distance beyond
// 32 bits is no count the server meant, and the record is logged and left out.
TEST(ResultLevelTest, PointsTooFarApartAreLoggedAndNotCounted)
{
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t before;
        std::int32_t after;
        bool applies;
    };
    // 2147483647 is the longest distance allowed. From -2 to 2147483646 is 2147483648, one too
    // far; from -1 it just fits. Only prepare is called, since counting such a distance point by
    // point would take far too long.
    for (const Case& c : { Case { low, high, false }, Case { high, low, false }, Case { -2, high - 1, false },
             Case { 0, high, true }, Case { low + 1, 0, true }, Case { -1, high - 1, true } }) {
        LevelRun run(25, 25, c.before, c.after);
        testing::internal::CaptureStderr();
        run.prepare();
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.progress.applies, c.applies) << c.before << " to " << c.after;
        EXPECT_EQ(logged.find("level progress out of range") != std::string::npos, !c.applies) << logged;
        if (c.applies) {
            // Widened to 64 bits before subtracting, so the expected value cannot overflow itself.
            EXPECT_EQ(std::int64_t { run.progress.remaining }, std::int64_t { c.after } - c.before);
        }
    }
}

// Without a level master every threshold is 0, so the count meets a threshold on its way up; at the
// highest 32-bit level there is no next level to rise to.
TEST(ResultLevelTest, TheHighestLevelDoesNotRiseFurther)
{
    // The count goes -1, 0, 1, 2 and meets the threshold 0 on its first step. Raising the level
    // there would overflow the 32-bit number.
    LevelRun run(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), -1, 2);
    run.progress.prepare(*run.event, true, &run.own, nullptr);
    ASSERT_TRUE(run.progress.applies);
    run.run(5.0);
    EXPECT_EQ(run.progress.cursor.level, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(run.progress.counter, 2);
}

TEST(ResultLevelTest, ThresholdsComeFromThePlayerLevelMaster)
{
    using kren::client::PlayerLevel;
    auto set = std::make_shared<kren::client::PlayerLevelSet>();
    // Reward type 1 carries its amount in param1; type 5 carries none.
    set->add(std::make_shared<PlayerLevel>(21, "l21", "s", 1, 100, 0, 0, -1, 0));
    set->add(std::make_shared<PlayerLevel>(22, "l22", "s", 1, 250, 0, 0, -1, 0));
    set->add(std::make_shared<PlayerLevel>(23, "l23", "s", 5, 999, 0, 0, -1, 0));
    set->add(std::make_shared<PlayerLevel>(24, "l24", "s", 2, 600, 0, 0, -1, 0));
    kren::client::PlayerLevelMaster master;
    // Made before the master has its list: until then amounts are 0 and no level is the top, which
    // a caller has to be ready for.
    const Result::MasterLevelTable unloaded(&master);
    EXPECT_EQ(unloaded.rewardAmount(22), 0);
    EXPECT_FALSE(unloaded.isMaxLevel(24)) << "no top level before the list arrives";
    master.setLevels(set);

    const Result::MasterLevelTable table(&master);
    // Types 1 and 2 give their amount, while level 23 has type 5 and gives 0 despite its 999.
    // Levels 20 and 99 are not in the list and give 0 as well.
    const std::map<std::int32_t, std::int32_t> amounts { { 21, 100 }, { 22, 250 }, { 23, 0 }, { 24, 600 },
        { 20, 0 }, { 99, 0 } };
    for (const auto& [level, amount] : amounts) {
        EXPECT_EQ(table.rewardAmount(level), amount) << level;
    }
    EXPECT_TRUE(table.isMaxLevel(24));
    EXPECT_FALSE(table.isMaxLevel(23));

    Result::LevelCursor cursor;
    // A level's lower bound is the amount of the level below it and its upper bound is its own:
    // 100 from level 21 and 250 from level 22.
    cursor.setLevel(22, &table);
    EXPECT_EQ(cursor.lower, 100);
    EXPECT_EQ(cursor.upper, 250);
    EXPECT_FALSE(Result::MasterLevelTable(nullptr).isMaxLevel(1));
}

} // namespace
