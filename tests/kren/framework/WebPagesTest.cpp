/*
 * Pins the exact text the web page helpers return: form-filling script, accepted address schemes,
 * game record and closing addresses, and numbered placeholders. The tests call free functions on
 * literals and share no state, so their order doesn't matter. formScript is compared with joined
 * fieldScript results, so it relies on the literals checked just before it.
 */
#include "kren/framework/WebPages.h"

#include <gtest/gtest.h>

using namespace kren::framework;

TEST(WebPages, FieldScriptEscapesAndFillsEmptyValues)
{
    EXPECT_EQ(fieldScript("name", "it's"),
        "{var elem = document.getElementById('name');if(elem != null) {elem.value='it\\'s';}}");
    EXPECT_EQ(fieldScript("userid", ""),
        "{var elem = document.getElementById('userid');if(elem != null) {elem.value='-';}}");
    // Behind the C++ escapes, the value a\b"c must come out as a\\b\"c.
    EXPECT_EQ(fieldScript("x", "a\\b\"c"),
        "{var elem = document.getElementById('x');if(elem != null) {elem.value='a\\\\b\\\"c';}}");
    EXPECT_EQ(formScript({ { "a", "1" }, { "b", "" } }), fieldScript("a", "1") + fieldScript("b", ""));
}

TEST(WebPages, OnlyWebAddressesAreOpened)
{
    const std::pair<const char*, bool> rows[] = {
        { "http://example.com", true },
        { "https://example.com/x?y", true },
        { "HtTpS://example.com", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "httpx://example.com", false },
        { "http:/", false },
        { "", false },
        { " https://example.com", false },
    };
    for (const auto& [address, allowed] : rows) {
        EXPECT_EQ(isWebAddress(address), allowed) << address;
    }
}

TEST(WebPages, GameRecordAddress)
{
    const char* pattern = "https://r.example/?g={1}&base={2}&again={1}&{3}";
    EXPECT_EQ(gameRecordAddress(pattern, "B", "", 5), "");
    // A count of zero or less adds no suffix, while 7 appends &t=7 below, even to a pattern
    // without a question mark. {3} has no value and stays.
    EXPECT_EQ(gameRecordAddress(pattern, "B", "abc", 0), "https://r.example/?g=abc&base=B&again=abc&{3}");
    EXPECT_EQ(gameRecordAddress(pattern, "B", "abc", -1), "https://r.example/?g=abc&base=B&again=abc&{3}");
    EXPECT_EQ(gameRecordAddress("{1}", "", "a/b", 7), "a%2Fb&t=7");
    EXPECT_EQ(percentEncode("A-z_0.9~ é"), "A-z_0.9~%20%C3%A9");
}

TEST(WebPages, SelfClosingAddressIsInThePageFolder)
{
    EXPECT_EQ(selfClosingAddress("https://a.example/shop/buy.php?x=1"), "https://a.example/shop/close.php");
    EXPECT_EQ(selfClosingAddress("https://a.example/"), "https://a.example/close.php");
    EXPECT_EQ(selfClosingAddress("no-slash"), "close.php");
}

TEST(WebPages, NumberedPlaceholders)
{
    EXPECT_EQ(replaceNumberedPlaceholders("{2}{1}{0}{x}{", { "a", "b" }), "ba{0}{x}{");
    // An index too large for an int stays as text.
    EXPECT_EQ(replaceNumberedPlaceholders("{99999999999}", { "a" }), "{99999999999}");
}
