// The text prompt's rules as pure functions: display width, the width limiter's decision and the
// symbol removal.

#include "kren/platform/wx/TextEntryRules.h"
#include "engine/util/Utf8.h"

#include <gtest/gtest.h>

using namespace kren::platform::wx;

namespace {

// Encodes each code point and appends its bytes, so the tables can state their input as code
// points while the functions under test receive UTF-8.
std::string utf8(std::u32string_view codePoints)
{
    std::string text;
    for (const char32_t codePoint : codePoints) {
        text += zek::util::encodeUtf8(codePoint);
    }
    return text;
}

// Takes three bytes in UTF-8 but two columns, so mixing up byte count and display width shows in
// the results.
const std::string fullWidthA = utf8(U"\uFF21"); // width 2

} // namespace

TEST(TextEntryRules, DisplayWidthCountsHalfWidthOnceAndAllOthersTwice)
{
    // Widths add up per character: the last row is 1 + 2 + 1 = 4. The control character 0x7F
    // counts as one column.
    const struct {
        std::string text;
        int width;
    } cases[] = {
        { "", 0 },
        { "abc", 3 },
        { std::string("\x7f", 1), 1 },
        { utf8(U"\u00e9"), 2 }, // two bytes, still one character of width 2
        { utf8(U"\u3042\u3044"), 4 },
        { utf8(U"\U0001F004"), 2 },
        { "a" + fullWidthA + "b", 4 },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(displayWidth(row.text), row.width) << row.text;
    }
}

TEST(TextEntryRules, CutKeepsTheLongestPrefixWithinTheWidth)
{
    EXPECT_EQ(cutToWidth("abcdefghijklmnopqrst", 14), "abcdefghijklmn");
    // Eight full-width characters: the seventh ends at 14, the eighth would exceed it.
    std::string eight;
    for (int i = 0; i < 8; ++i) {
        eight += fullWidthA;
    }
    EXPECT_EQ(displayWidth(cutToWidth(eight, 14)), 14);
    // Seven characters of three bytes each make 21 bytes, which shows that the cut falls between
    // characters and not inside one.
    EXPECT_EQ(cutToWidth(eight, 14).size(), 7 * fullWidthA.size());
    // A character that would cross the limit ends the prefix even when narrower ones follow.
    EXPECT_EQ(cutToWidth("abcdefghijklm" + fullWidthA + "z", 14), "abcdefghijklm");
    EXPECT_EQ(cutToWidth("abc", 14), "abc");
    // Here a width of 0 leaves nothing, whereas fitToWidth takes a limit of 0 as no limit.
    EXPECT_EQ(cutToWidth("abc", 0), "");
}

TEST(TextEntryRules, WidthLimiterUndoesCutsOrLetsThrough)
{
    const std::string fourteen = "abcdefghijklmn";
    const std::string thirteen = "abcdefghijklm";
    // One edit: `content` is the text after it, `lastAccepted` the text before it, and `start` and
    // `end` the selection before it. In the last row "c", selected from 2 to 3, becomes "XY",
    // which makes 15 columns.
    struct Row {
        const char* what;
        std::string content;
        std::string lastAccepted;
        long start;
        long end;
        bool changed;
        // Compared only when `changed` is true; the empty text and zeros in the rows that fit are
        // fillers.
        std::string text;
        long newStart;
        long newEnd;
    };
    // With a bare caret in an already full text, the edit is undone to `lastAccepted`. In the
    // other overflowing rows the new content is cut at its end: 5 + 2 + 8 = 15 columns lose the
    // final "m".
    const Row rows[] = {
        { "fits", "abc", "ab", 2, 2, false, "", 0, 0 },
        { "exactly full fits", fourteen, thirteen, 13, 13, false, "", 0, 0 },
        { "a fifteenth character in the middle is undone, caret kept", "abcdXefghijklmn", fourteen, 4, 4,
            true, fourteen, 4, 4 },
        { "a fifteenth character at the end is undone", fourteen + "X", fourteen, 14, 14, true, fourteen, 14,
            14 },
        { "full width at the end of thirteen is cut off", thirteen + fullWidthA, thirteen, 13, 13, true,
            thirteen, 13, 13 },
        { "full width after the fifth stays and the last character goes", "abcde" + fullWidthA + "fghijklm",
            thirteen, 5, 5, true, "abcde" + fullWidthA + "fghijkl", 5, 5 },
        { "a paste into an empty control is cut", "abcdefghijklmnopqrst", "", 0, 0, true, fourteen, 0, 0 },
        { "a paste over a selection of a full text is cut, caret at the selection end", "abXYdefghijklmn",
            fourteen, 2, 3, true, "abXYdefghijklm", 3, 3 },
    };
    for (const auto& row : rows) {
        const auto fix = fitToWidth(row.content, row.lastAccepted, row.start, row.end, 14);
        // An empty result means the content may stay as it is. A mismatch ends the test here, so
        // later rows are not run.
        ASSERT_EQ(fix.has_value(), row.changed) << row.what;
        if (fix) {
            EXPECT_EQ(fix->text, row.text) << row.what;
            EXPECT_EQ(fix->selectionStart, row.newStart) << row.what;
            EXPECT_EQ(fix->selectionEnd, row.newEnd) << row.what;
        }
    }
    EXPECT_FALSE(fitToWidth(std::string(100, 'x'), "", 0, 0, 0).has_value()) << "0 is no limit";
}

TEST(TextEntryRules, SymbolRemovalKeepsTextAndFortyNamedSymbols)
{
    // Variation selectors and private-use characters vanish without a gap, and so does everything
    // above U+FFFF, even the ideograph U+20000. In the long row only U+2604, U+2641 and U+2670
    // drop out.
    const struct {
        std::u32string in;
        std::u32string out;
    } cases[] = {
        { U"\u266Aabc\u2605", U"\u266Aabc\u2605" },
        { U"\u2728abc", U"abc" },
        { U"\U0001F004", U"" },
        { U"a\uFE0Fb\u180Cc\uE000d", U"abcd" },
        { U"\u3042\u30A2\u4E00\uFF21", U"\u3042\u30A2\u4E00\uFF21" },
        { U"\u2713\u2756\u2776\u277F\u2600\u2603\u2604\u260E\u2616\u2617\u261E\u2640\u2641\u2642\u2660\u266F"
          U"\u2670",
            U"\u2713\u2756\u2776\u277F\u2600\u2603\u260E\u2616\u2617\u261E\u2640\u2642\u2660\u266F" },
        { U"\U0001F600x\U00020000", U"x" },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(removeSymbols(utf8(row.in)), utf8(row.out)) << utf8(row.in);
    }
    int kept = 0;
    // Counts over the whole range, both ends included, so a symbol wrongly added or lost is
    // noticed even if no row above names it.
    for (char32_t codePoint = 0x2600; codePoint <= 0x27BF; ++codePoint) {
        kept += keepsCodePoint(codePoint) ? 1 : 0;
    }
    EXPECT_EQ(kept, 40);
    // The direct neighbours of the counted range are kept, so the symbol filter must not reach
    // past either end.
    EXPECT_TRUE(keepsCodePoint(0x25FF));
    EXPECT_TRUE(keepsCodePoint(0x27C0));
    EXPECT_TRUE(keepsCodePoint(0xFFFD));
    // The first code point beyond 16 bits, the first surrogate and the last private-use character
    // of the 16-bit range are all refused.
    EXPECT_FALSE(keepsCodePoint(0x10000));
    EXPECT_FALSE(keepsCodePoint(0xD800));
    EXPECT_FALSE(keepsCodePoint(0xF8FF));
}
