/*
 * Checks the daily key of an area, which is the MD5 of the date's eight digits followed by the
 * area's thirteen-character text, written as lower-case hex. The texts come from the built-in
 * table or, as a whole, from the AREA_DAILY_CODES setting, and are handed to dailyKey and
 * isDailyCodeAccepted together with a date. Neither function reads a clock: localDateOf turns a
 * time into the local date first, so the process's time zone decides when a key expires. Expected
 * keys are fixed strings, which keeps the checks independent of the code that computes them.
 */
#include "kren/home_v2/DailyAreaCode.h"

#include "kren/framework/MemoryOption.h"
#include "kren/framework/Option.h"

#include "../support/UserHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kren::home_v2 {
namespace {

// The digests below were computed apart from the program, with Python's hashlib over the same
// 21 bytes: hashlib.md5(b"20261227" b"p4/m*q/3pkm*x").hexdigest().
TEST(DailyAreaCodeTest, TheKeyIsTheMd5OfTheDateAndTheAreasTextInLowerCaseHex)
{
    // Default construction gives the texts of homeAreaTable, without reading a setting.
    const DailyCodeTexts builtIn;
    const struct {
        std::uint32_t area;
        LocalDate date;
        const char* key;
    } cases[] = {
        { 7, { 2026, 12, 27 }, "34e203505aeaa461900b66f5ad7edb07" },
        { 7, { 2026, 12, 28 }, "0218d12f1ecb243b5d9f302a89f33973" },
        { 22, { 2026, 1, 1 }, "7706b896fdaa9ac8d267f8c8767dafc0" }, // month and day padded to two digits
        { 11, { 1999, 12, 31 }, "03f2817d1fd70902fd61e754cb4e3418" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        // dailyKey returns an optional. An empty one compares unequal to a string, so a missing
        // key fails here without being dereferenced.
        EXPECT_EQ(dailyKey(c.area, c.date, builtIn), std::string(c.key));
        EXPECT_TRUE(isDailyCodeAccepted(c.area, c.key, c.date, builtIn));
    }
}

TEST(DailyAreaCodeTest, OnlyTheExactLowerCaseKeyOfThatAreaIsAccepted)
{
    const DailyCodeTexts builtIn;
    const LocalDate date { 2026, 12, 27 };
    const std::string key = "34e203505aeaa461900b66f5ad7edb07";
    std::string upper = key;
    // Only the letters a to f change, so this is the same digest in another spelling.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    // Most refused rows differ from the accepted one in a single point: 33 characters with a blank
    // at either end, 31 after the cut, or a neighbouring area with the right text for area 7.
    const struct {
        std::uint32_t area;
        std::string typed;
        bool accepted;
    } cases[] = {
        { 7, key, true },
        { 7, upper, false }, // upper-case hex
        { 7, key + " ", false },
        { 7, " " + key, false },
        { 7, key.substr(0, 31), false },
        { 7, "", false },
        { 8, key, false }, // another area's code
        // Areas without a code refuse every text, the empty one too.
        { 0, key, false },
        { 0, "", false },
        { 23, "", false },
        { 30, "", false },
        { 0xffffffff, key, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " '" + c.typed + "'");
        EXPECT_EQ(isDailyCodeAccepted(c.area, c.typed, date, builtIn), c.accepted);
    }
    // 6 and 23 border the coded range 7 to 22, 30 is the first number behind the table, and
    // 0xffffffff is the largest one. Each must be answered without reading a row that does not
    // exist.
    for (const std::uint32_t area : { 0u, 6u, 23u, 29u, 30u, 0xffffffffu }) {
        EXPECT_FALSE(dailyKey(area, date, builtIn)) << area;
        EXPECT_FALSE(needsDailyCode(area)) << area;
    }
    for (std::uint32_t area = 7; area <= 22; ++area)
        EXPECT_TRUE(needsDailyCode(area)) << area;
}

TEST(DailyAreaCodeTest, EveryCodeAreaHasItsOwnKeyEveryDay)
{
    const DailyCodeTexts builtIn;
    std::set<std::string> keys;
    for (const LocalDate date : { LocalDate { 2026, 12, 27 }, LocalDate { 2026, 12, 28 } }) {
        for (std::uint32_t area = 7; area <= 22; ++area) {
            const auto key = dailyKey(area, date, builtIn);
            ASSERT_TRUE(key);
            EXPECT_EQ(key->size(), 32u);
            EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos) << *key;
            keys.insert(*key);
        }
    }
    // 16 areas on 2 days give 32 different keys; that a key also has 32 characters is a
    // coincidence.
    EXPECT_EQ(keys.size(), 32u);
}

// Sets the process's time zone for one test; the old one comes back at the end.
class TimeZone {
public:
    // The old value is copied before setenv, because the pointer from getenv may no longer be
    // valid afterwards. tzset makes the C library take up the new zone.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // An unset variable has to become unset again, as an empty TZ is a setting of its own. Later
    // tests in the process would otherwise run in this zone.
    ~TimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all.
    std::optional<std::string> m_old;
};

TEST(DailyAreaCodeTest, TheCodeOfTheEveningIsRefusedAfterLocalMidnight)
{
    // Nine hours east of UTC, without the time zone files: local midnight of 28 December 2026 is
    // 15:00 UTC on the 27th.
    const TimeZone zone("JST-9");
    const std::time_t lastSecond = 1798383599; // 2026-12-27 14:59:59 UTC
    const std::time_t midnight = lastSecond + 1;
    const auto before = localDateOf(lastSecond);
    const auto after = localDateOf(midnight);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before, (LocalDate { 2026, 12, 27 }));
    EXPECT_EQ(*after, (LocalDate { 2026, 12, 28 }));
    // In UTC both seconds are the 27th: the local date, not the UTC one, counts.
    EXPECT_EQ(localDateOf(midnight + 9 * 3600 - 1), (LocalDate { 2026, 12, 28 }));

    const DailyCodeTexts builtIn;
    const auto eveningKey = dailyKey(7, *before, builtIn);
    ASSERT_TRUE(eveningKey);
    EXPECT_EQ(*eveningKey, "34e203505aeaa461900b66f5ad7edb07");
    // Twelve hours earlier is 02:59:59 UTC, or 11:59:59 local time on the 27th: the key holds for
    // the whole local day.
    EXPECT_TRUE(isDailyCodeAccepted(7, *eveningKey, *localDateOf(lastSecond - 12 * 3600), builtIn));
    EXPECT_TRUE(isDailyCodeAccepted(7, *eveningKey, *before, builtIn));
    EXPECT_FALSE(isDailyCodeAccepted(7, *eveningKey, *after, builtIn));
    EXPECT_TRUE(isDailyCodeAccepted(7, "0218d12f1ecb243b5d9f302a89f33973", *after, builtIn));
}

// Each date lies one step outside a limit: years 1000 to 9999, months 1 to 12, days 1 to 31. Year
// 999 would give seven digits and 10000 nine. Month 13 and day 32 would still fill eight digits,
// but they are refused as well.
TEST(DailyAreaCodeTest, ADateThatIsNotEightDigitsHasNoKey)
{
    const DailyCodeTexts builtIn;
    for (const LocalDate date :
        { LocalDate { 999, 1, 1 }, LocalDate { 10000, 1, 1 }, LocalDate { 2026, 0, 1 },
            LocalDate { 2026, 13, 1 }, LocalDate { 2026, 1, 0 }, LocalDate { 2026, 1, 32 } })
        EXPECT_FALSE(dailyKey(7, date, builtIn)) << date.year << "-" << date.month << "-" << date.day;
}

// Sixteen texts of the daily-code form, "q07-settings!" for area 7 and so on.
std::string settingsCodes()
{
    std::string codes;
    for (int area = 7; area <= 22; ++area) {
        // Single blanks stand between the texts and none at the ends, which makes 16 * 13 + 15 =
        // 223 characters.
        if (!codes.empty())
            codes += ' ';
        // One letter, two digits and ten more characters. Area 7 needs the leading zero to reach
        // thirteen.
        codes += "q" + std::string(area < 10 ? "0" : "") + std::to_string(area) + "-settings!";
    }
    return codes;
}

TEST(DailyAreaCodeTest, TheSettingsFileReplacesTheBuiltInTexts)
{
    const LocalDate date { 2026, 12, 27 };
    {
        // The block ends this home before the second one writes its own settings.
        const krentest::UserHome home;
        home.writeSettings("AREA_DAILY_CODES=" + settingsCodes() + "\n");
        const auto option = framework::createOption();
        const DailyCodeTexts texts = DailyCodeTexts::fromOption(*option);
        EXPECT_EQ(texts.textOf(7), "q07-settings!");
        // hashlib.md5(b"20261227q07-settings!") and b"20261227q22-settings!".
        EXPECT_EQ(dailyKey(7, date, texts), "7f7b06ddc3174c8c6a165001153c18eb");
        EXPECT_EQ(dailyKey(22, date, texts), "3171499bb7be840df970b03cd60fb6e4");
        // The setting replaces the built-in text, so the key made from it no longer opens the
        // area.
        EXPECT_FALSE(isDailyCodeAccepted(7, "34e203505aeaa461900b66f5ad7edb07", date, texts));
        // The store keeps the key out of what it writes itself.
        option->save();
        // A second store, created after the save, must still find the codes the user wrote.
        const auto again = framework::createOption();
        EXPECT_EQ(dailyKey(7, date, DailyCodeTexts::fromOption(*again)), "7f7b06ddc3174c8c6a165001153c18eb");
    }
    {
        const krentest::UserHome home;
        home.writeSettings("SELECT_AREA=7\n");
        // Without the AREA_DAILY_CODES line the built-in texts apply.
        const auto option = framework::createOption();
        EXPECT_EQ(dailyKey(7, date, DailyCodeTexts::fromOption(*option)), "34e203505aeaa461900b66f5ad7edb07");
    }
}

TEST(DailyAreaCodeTest, ABadSettingKeepsAllBuiltInTextsAndNamesOnlyTheKey)
{
    const std::string good = settingsCodes();
    std::string withUpper = good;
    withUpper[0] = 'Q';
    std::string twice = good;
    twice.replace(twice.size() - 13, 13, good.substr(0, 13)); // area 22 repeats area 7
    // Each entry breaks one rule of the form. Cutting 14 characters removes the last text with its
    // blank. Index 13 is the blank behind the first text, and the replacements at index 0 swap its
    // first letter, so that text keeps its thirteen characters.
    const std::string cases[] = {
        good.substr(0, good.size() - 14), // fifteen texts
        good + " q23-settings!", // seventeen
        good.substr(0, good.size() - 1), // one text of twelve characters
        good + "x", // one of fourteen
        withUpper,
        twice,
        std::string(good).replace(13, 1, "  "), // two blanks between two texts
        std::string(good).replace(0, 1, "\t"),
        std::string(good).replace(0, 1, "\x80"),
        " " + good,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        framework::MemoryOption option(framework::MemoryOption::Texts { { "AREA_DAILY_CODES", text } });
        option.load();
        // Capturing starts after load, so the log holds only what fromOption writes.
        testing::internal::CaptureStderr();
        const DailyCodeTexts texts = DailyCodeTexts::fromOption(option);
        const std::string log = testing::internal::GetCapturedStderr();
        // One bad text discards the whole list: with fifteen good texts, those areas still keep
        // their built-in ones.
        for (std::uint32_t area = 7; area <= 22; ++area)
            EXPECT_EQ(texts.textOf(area), std::string_view(homeAreaTable[area].dailyCode)) << area;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("AREA_DAILY_CODES"), std::string::npos) << log;
        // The texts are what the keys are made from, so the message may name the setting but must
        // not quote its value.
        EXPECT_EQ(log.find("settings!"), std::string::npos) << log;
    }
}

} // namespace
} // namespace kren::home_v2
