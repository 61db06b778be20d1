// Reading one user object into a record: the tolerant members take the reader's default for a member of
// another type, the optional and required ones make the object unreadable, and ranking entries outside
// the game's areas change nothing.

#include "FakeRixOwner.h"

#include "kren/client/web/RixReaders.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kren::client::RixClient;
using kren::client::UserInfo;
using nlohmann::json;

namespace {

// The owner is declared before the client, which keeps a reference path to it for its whole life.
struct Reader {
    Reader()
        : client(owner)
    {
    }
    // The destructor body runs before the members are destroyed, so the thread is told to stop
    // while the client and its owner are both still whole.
    ~Reader() { static_cast<tov::thread::Thread&>(client).stop(); }
    krentest::FakeRixOwner owner;
    RixClient client;
};

} // namespace

TEST(UserObject, TolerantMembersOfAnotherTypeGiveTheReadersDefault)
{
    Reader r;
    // Conversion is attempted before the default applies: the number 12 becomes the text "12", "3"
    // becomes 3, "12abc" gives its leading 12 and 2.7 loses its fraction. Arrays, objects, null
    // and text without digits give 0 or an empty string, and so does `true` where text is
    // expected.
    const json object = { { "pid", json::array({ 5 }) }, { "name", json::object() }, { "type", nullptr },
        { "comment", 12 }, { "icon", true }, { "level", "x" }, { "max_level", json::array() },
        { "lv_progress", "3" }, { "money", "12abc" }, { "free_stone", json::object() }, { "paid_stone", 2.7 },
        { "follow_max", "-1" }, { "follow_limit", "many" }, { "offer_stone", false } };
    const auto user = r.client.readUserInfo(object, { 1, 0, 0 });
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->pid, 0u);
    EXPECT_EQ(user->getName(), "");
    EXPECT_EQ(user->getType(), "");
    EXPECT_EQ(user->getComment(), "12");
    EXPECT_EQ(user->getIcon(), "");
    EXPECT_EQ(user->getLevel(), 0);
    EXPECT_EQ(user->getMaxLevel(), 0);
    EXPECT_EQ(user->getLevelProgress(), 3);
    EXPECT_EQ(user->getMoney(), tov::Bignum(12));
    EXPECT_EQ(user->freeStone.load(), 0);
    EXPECT_EQ(user->paidStone.load(), 2);
    EXPECT_EQ(user->followLimit.load(), 0);
    EXPECT_EQ(user->offerStone.load(), 0);
    // The object has no "rating" at all, which gives 1500; a "rating" that is present but null
    // throws instead, as the next test shows.
    EXPECT_DOUBLE_EQ(user->getRating(), 1500.0);
}

TEST(UserObject, StrictMembersOfAnotherTypeMakeTheObjectUnreadable)
{
    Reader r;
    // The entries go from the outside in: not an object, a wrong "record", a wrong "count" list,
    // then single members inside a list entry. "count" must be a number there, so "4" fails where
    // 4 is accepted, and "result_1" as text fails even though "income" and "point" are given as
    // text. An area rating of `true` is refused as well.
    const json bad[] = {
        5,
        { { "record", 5 } },
        { { "record", { { "count", json::object() } } } },
        { { "record",
            { { "count",
                json::array(
                    { { { "count", "4" }, { "battle", 1 }, { "income", "1" }, { "point", "1" } } }) } } } },
        { { "record",
            { { "count",
                json::array({ { { "count", 4 }, { "battle", 1 }, { "income", "1" }, { "point", "1" },
                    { "result_1", "2" } } }) } } } },
        { { "record",
            { { "area",
                json::array({ { { "area", 1 }, { "rating", true }, { "battle", 1 }, { "income", "1" },
                    { "point", "1" } } }) } } } },
        { { "rating", nullptr } },
    };
    for (const json& object : bad)
        EXPECT_THROW(r.client.readUserInfo(object, { 1, 0, 1 }), std::invalid_argument) << object.dump();
    // The ranking list is read only for the list reply's attribute.
    const json ranked = { { "pid", "9" }, { "ranking", json::array({ { { "area", 1 } } }) } };
    // The ranking entry lacks "balance" and "hiscore", so it throws when the third attribute is 1.
    // With 0 there the list is skipped and the same object is readable.
    EXPECT_THROW(r.client.readUserInfo(ranked, { 1, 0, 1 }), std::invalid_argument);
    EXPECT_NO_THROW(r.client.readUserInfo(ranked, { 1, 0, 0 }));
}

TEST(UserObject, RankingEntriesOutsideTheAreasChangeNothingAndValuesAreExact)
{
    Reader r;
    // Areas 30 and -1 are out of range and must be passed over without a throw or a stray write.
    // The valid entry comes last, which shows that reading goes on after them.
    const json object = {
        { "pid", "9" }, { "rating", 1523.49 },
        { "ranking",
            json::array({ { { "area", 30 }, { "balance", "5" }, { "hiscore", "6" } },
                { { "area", -1 }, { "balance", "5" }, { "hiscore", "6" } },
                { { "area", 4 }, { "balance", "123456789012345678901234567890" }, { "hiscore", "-7x" } } }) }
    };
    const auto user = r.client.readUserInfo(object, { 1, 0, 1 });
    // Type 5 is checked as well: the object's rating must not spread to areas that have no entry
    // of their own.
    for (int32_t area = 0; area < UserInfo::kAreaCount; ++area) {
        if (area == 4)
            continue;
        for (int32_t type = 0; type < 6; ++type)
            EXPECT_EQ(user->getAreaValue(area, type), tov::Bignum()) << area << " " << type;
    }
    // Thirty digits do not fit 64 bits, so this fails if the balance passes through a built-in
    // integer or a double. Types 0 and 1 hold the balance and the high score, where "-7x" gives
    // -7, and type 5 holds the rating, 1523.49 as 1523.
    EXPECT_EQ(user->getAreaValue(4, 0), tov::Bignum("123456789012345678901234567890"));
    EXPECT_EQ(user->getAreaValue(4, 1), tov::Bignum(-7));
    EXPECT_EQ(user->getAreaValue(4, 5), tov::Bignum(1523));
}

TEST(UserObject, OptionalReadersAcceptNumbersOfEveryKindAndSaturate)
{
    struct Case {
        json value;
        int32_t expected;
    };
    // Fractions are cut towards zero, so -2.9 gives -2. Values out of range stop at the nearest
    // limit: 4294967297 would wrap to 1 in a plain 32-bit cast, and converting 1e300 to an integer
    // directly is undefined in C++.
    const Case cases[] = {
        { 7, 7 },
        { -7, -7 },
        { 2.9, 2 },
        { -2.9, -2 },
        { true, 1 },
        { uint64_t { 4294967297 }, 2147483647 },
        { int64_t { -5000000000 }, -2147483647 - 1 },
        { 1e300, 2147483647 },
    };
    for (const Case& c : cases) {
        // 99 is none of the expected results, so a reader that returns true without writing is
        // caught.
        int32_t out = 99;
        EXPECT_TRUE(kren::client::readOptionalInt({ { "k", c.value } }, "k", out)) << c.value.dump();
        EXPECT_EQ(out, c.expected) << c.value.dump();
    }
    int32_t out = 99;
    // A missing member is no error: the reader returns false and leaves the caller's value as it
    // was, so the caller can preset a default.
    EXPECT_FALSE(kren::client::readOptionalInt(json::object(), "k", out));
    EXPECT_EQ(out, 99);
    // Unlike the tolerant members, the text "1" is not converted to a number here, and null does
    // not count as missing.
    for (const json& wrong : { json("1"), json(nullptr), json::array() })
        EXPECT_THROW(kren::client::readOptionalInt({ { "k", wrong } }, "k", out), std::invalid_argument);
    std::string text = "kept";
    EXPECT_FALSE(kren::client::readOptionalString(json::object(), "k", text));
    EXPECT_EQ(text, "kept");
    EXPECT_THROW(kren::client::readOptionalString({ { "k", 1 } }, "k", text), std::invalid_argument);
}
