// The markup's string functions: parameters, line breaks, escaping and the
// scanners, including texts with line breaks and texts far longer than any
// screen shows.

#include "kren/text/Markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kren::text;

TEST(MarkupTest, PlaceholdersAreFilledInOnePassWithValuesAsTheyStand)
{
    struct Case {
        const char* text;
        std::vector<std::string> parameters;
        const char* expected;
    };
    const Case cases[] = {
        { "{1} vs {2}", { "A", "B" }, "A vs B" },
        { "{2}{1}{2}", { "x", "y" }, "yxy" },
        // A value is never read again: "{2}" and "$&" in a user name show as written.
        { "{1} and {2}", { "{2}", "B" }, "{2} and B" },
        { "{1}!", { "$& $1 $$" }, "$& $1 $$!" },
        // Numbers without a parameter, and anything that is not "{n}", stay.
        { "{3} {0} {01} {x} {1", { "A", "B" }, "{3} {0} {01} {x} {1" },
        { "{{1}}", { "A" }, "{A}" },
        { "{99999999999999999999}", { "A" }, "{99999999999999999999}" },
        { "line\n{1}", { "A" }, "line\nA" },
        { "", { "A" }, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatPlaceholders(c.text, c.parameters), c.expected) << c.text;
    }
    EXPECT_EQ(replacePlaceholder("{1}-{12}-{1}", 1, "$&"), "$&-{12}-$&");
    EXPECT_EQ(replacePlaceholder("{12}", 12, "{12}"), "{12}");
}

TEST(MarkupTest, LineBreaks)
{
    // A written backslash-n and a real newline.
    EXPECT_EQ(lineBreaksToBr("a\\nb\nc"), "a<br>b<br>c");
    // The doubled backslash goes first, with its "n".
    EXPECT_EQ(lineBreaksToBr("a\\\\nb"), "a<br>b");
    EXPECT_EQ(lineBreaksToBr("a\\\\\\nb"), "a\\<br>b");
    EXPECT_EQ(lineBreaksToBr("\n\n"), "<br><br>");
    EXPECT_EQ(lineBreaksToBr("a\\b"), "a\\b");
    EXPECT_EQ(brToLineBreaks("a<br>b<br><br>"), "a\nb\n\n");
    EXPECT_EQ(brToLineBreaks("<b>r<br"), "<b>r<br");

    EXPECT_EQ(countLines("a<br>b<br>c"), 3);
    EXPECT_EQ(countLines("a<b>c"), 1);
    EXPECT_EQ(countLines("<br<br>"), 2);
    EXPECT_EQ(countLines(""), 1);

    std::string text = "first|second|third";
    EXPECT_TRUE(replaceFirstWithBr(text, "|"));
    EXPECT_EQ(text, "first<br>second|third");
    EXPECT_FALSE(replaceFirstWithBr(text, "#"));
    EXPECT_FALSE(replaceFirstWithBr(text, ""));
    EXPECT_EQ(text, "first<br>second|third");
}

TEST(MarkupTest, EscapingAndUnescaping)
{
    EXPECT_EQ(htmlEscape("a<b>&c\"'"), "a&lt;b&gt;&amp;c\"'");
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "a&lt;b&quot;c&amp;", "a<bc&" },
        { "&gt;&gt;", ">>" },
        { "a & b", "a & b" }, // no ";": nothing to drop
        { "a & b; c", "a  c" }, // " b" is an unknown entity
        { "&amp;lt;", "&lt;" }, // one pass only
        { "x\n&lt;\ny", "x\n<\ny" }, // line breaks do not stop the scan
        { "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlUnescape(c.text), c.expected) << c.text;
    }
    const std::string name = "<b>&amp;\n";
    EXPECT_EQ(htmlUnescape(htmlEscape(name)), name);
}

TEST(MarkupTest, UrlHosts)
{
    EXPECT_EQ(urlHost("a://b/c"), "b");
    EXPECT_EQ(urlHost("https://example.test:8443/x/y"), "example.test:8443");
    EXPECT_EQ(urlHost("host.only"), "host.only");
    EXPECT_EQ(urlHost("host/path"), "host");
    EXPECT_EQ(urlHost("a://"), "");
}

TEST(MarkupTest, TagsSplitAtTheFirstCompleteTagAcrossLineBreaks)
{
    const auto split = splitAtTag("one\ntwo<br>three\n<万>four");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->before, "one\ntwo");
    EXPECT_EQ(split->inner, "br");
    EXPECT_EQ(split->rest, "three\n<万>four");

    // Tags do not nest: a tag runs to the next ">".
    const auto nested = splitAtTag("a<b<c>d>e");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->before, "a");
    EXPECT_EQ(nested->inner, "b<c");
    EXPECT_EQ(nested->rest, "d>e");

    EXPECT_FALSE(splitAtTag("a > b < c"));
    const auto empty = splitAtTag("<>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->inner, "");
}

TEST(MarkupTest, LongTextsAreScannedInLinearTime)
{
    // A recursive regular expression runs out of stack long before this size.
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "&amp;x\n";
    }
    const std::string unescaped = htmlUnescape(text);
    EXPECT_EQ(unescaped.size(), 200000u * 3);
    EXPECT_EQ(unescaped.substr(0, 6), "&x\n&x\n");
    const std::string breaks = lineBreaksToBr(text);
    EXPECT_EQ(countLines(breaks), 200001);
    EXPECT_EQ(brToLineBreaks(breaks), text);
}
