// Tolerant member reading with defaults, and the strict header readers.

#include "kren/server/JsonReader.h"

#include <gtest/gtest.h>

namespace {

using kren::server::JsonReader;
using nlohmann::json;

// Shared by the tests below. "big" is 2^32 - 1, which fits 64 bits but not a signed 32-bit
// integer; "thuge" is beyond 64 bits as well.
const json kReply = json::parse(R"({
    "int": 42, "big": 4294967295, "neg": -7, "half": 1.5, "f39": 3.9, "fm39": -3.9, "f37": 3.7,
    "yes": true, "none": null, "obj": {"a": 1}, "arr": [1],
    "t12abc": "12abc", "tspace": "  -15x", "tword": "abc", "tminus": "-1", "thuge": "99999999999999999999",
    "t30": "123456789012345678901234567890", "tfrac": "-12.75", "empty": ""
})");

TEST(JsonReader, GetString)
{
    const JsonReader reader(kReply);
    // Integers are turned to text through a signed 32-bit value, so 4294967295 comes out as -1,
    // and a fraction gets six decimals. Booleans, null, containers and absent members all give an
    // empty text.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        { "int", "42" },
        { "big", "-1" },
        { "neg", "-7" },
        { "half", "1.500000" },
        { "yes", "" },
        { "none", "" },
        { "obj", "" },
        { "arr", "" },
        { "t12abc", "12abc" },
        { "missing", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.getString(c.key), c.text) << c.key;
}

TEST(JsonReader, GetIntAndUInt64)
{
    const JsonReader reader(kReply);
    // Each key is read at both widths. A text is parsed from its leading number: "  -15x" skips
    // the spaces and stops at the x. Unsigned, that is 2^64 - 15, while the JSON number -3.9 gives
    // 0 instead of wrapping.
    const struct {
        const char* key;
        std::int32_t value;
        std::uint64_t value64;
    } cases[] = {
        { "int", 42, 42 },
        { "f39", 3, 3 },
        { "fm39", -3, 0 },
        { "yes", 0, 0 },
        { "none", 0, 0 },
        { "obj", 0, 0 },
        { "t12abc", 12, 12 },
        { "tspace", -15, 18446744073709551601u }, // the unsigned conversion wraps a minus
        // Unusable texts read as 0 instead of throwing.
        { "tword", 0, 0 },
        { "thuge", 0, 0 },
        { "missing", 0, 0 },
        { "big", -1, 4294967295u },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader.getInt(c.key), c.value) << c.key;
        EXPECT_EQ(reader.getUInt64(c.key), c.value64) << c.key;
    }
}

TEST(JsonReader, GetUnsignedAndBignum)
{
    const JsonReader reader(kReply);
    EXPECT_EQ(reader.getUnsigned("f37"), 3u); // through "3.700000"
    EXPECT_EQ(reader.getUnsigned("missing"), 0u);
    // The text "-1" wraps to 2^32 - 1.
    EXPECT_EQ(reader.getUnsigned("tminus"), 4294967295u);
    EXPECT_EQ(reader.getUnsigned("tword"), 0u);
    EXPECT_EQ(reader.getUnsigned("thuge"), 0u);
    EXPECT_EQ(reader.getBignum("t30").toString(), "123456789012345678901234567890");
    // The text is cut at the point, not rounded, so -12.75 gives -12.
    EXPECT_EQ(reader.getBignum("tfrac").toString(), "-12");
    EXPECT_EQ(reader.getBignum("empty").toString(), "0");
    EXPECT_EQ(reader.getBignum("tword").toString(), "0");
    EXPECT_EQ(reader.getBignum("int").toString(), "42");
    // A null member counts as present, although the getters read it as 0 or an empty text.
    EXPECT_TRUE(reader.has("none"));
    EXPECT_FALSE(reader.has("missing"));
    // Not an object: every member is absent.
    const json array = json::array({ 1 });
    EXPECT_EQ(JsonReader(array).getInt("0"), 0);
}

TEST(JsonReader, StrictReaders)
{
    // Starts at a value no case expects, so each check proves that the reader wrote it. A boolean
    // is accepted as 1 or 0, and a fraction is cut toward zero.
    std::int32_t value = 5;
    EXPECT_TRUE(kren::server::readJsonInt(kReply, "yes", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(kren::server::readJsonInt(kReply, "fm39", value));
    EXPECT_EQ(value, -3);
    EXPECT_FALSE(kren::server::readJsonInt(kReply, "none", value));
    EXPECT_EQ(value, 0);
    // The null case left 0 behind; 9 makes the clearing by the missing key visible.
    value = 9;
    EXPECT_FALSE(kren::server::readJsonInt(kReply, "missing", value));
    EXPECT_EQ(value, 0);
    // A wrong type throws instead of returning false. The catch block lets the test look at the
    // error's id and wording.
    try {
        kren::server::readJsonInt(kReply, "t12abc", value);
        ADD_FAILURE() << "no type error";
    } catch (const json::type_error& error) {
        EXPECT_EQ(error.id, 302);
        EXPECT_NE(std::string(error.what()).find("type must be number, but is string"), std::string::npos);
    }

    // The 64-bit reader keeps the value that getInt turns into -1, and unlike readJsonInt it
    // refuses a boolean.
    std::int64_t wide = 1;
    EXPECT_TRUE(kren::server::readJsonInt64(kReply, "big", wide));
    EXPECT_EQ(wide, 4294967295);
    EXPECT_THROW(kren::server::readJsonInt64(kReply, "yes", wide), json::type_error);

    std::string text = "old";
    EXPECT_TRUE(kren::server::readJsonString(kReply, "t12abc", text));
    EXPECT_EQ(text, "12abc");
    EXPECT_FALSE(kren::server::readJsonString(kReply, "none", text));
    EXPECT_EQ(text, "");
    try {
        kren::server::readJsonString(kReply, "int", text);
        ADD_FAILURE() << "no type error";
    } catch (const json::type_error& error) {
        EXPECT_NE(std::string(error.what()).find("type must be string, but is number"), std::string::npos);
    }
}

} // namespace
