/*
 * Checks how battle and guide records travel between the option store and their stored form,
 * base64 around a JSON document. Some tests add records, serialize them and decode the text to
 * compare the exact JSON; others encode a handmade document and load it through a fresh store.
 * Together they fix the limits of the reader: numbers are converted where they fit, a misshapen
 * record is dropped without its neighbours, and an unreadable document leaves its list empty.
 */
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/framework/MemoryOption.h"
#include "kren/server/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace kren::framework {
namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

std::string encode(std::string_view text)
{
    // The length is passed along with the pointer, so the text needs no terminating zero.
    return server::base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string decode(std::string_view text)
{
    const std::vector<std::uint8_t> bytes = server::base64Decode(text);
    return std::string(bytes.begin(), bytes.end());
}

// A store loaded from the two record texts (already encoded).
std::unique_ptr<MemoryOption> loadedWith(const std::string& battles, const std::string& guides = "")
{
    // The version equals the one the store migrates to, so construction has nothing to migrate and
    // load sees just the texts given here.
    auto option = std::make_unique<MemoryOption>(
        Texts { { "_VERSION_", "20200429" }, { "BATTLE_RECORDS", battles }, { "GUIDE_RECORD_SET", guides } });
    option->load();
    return option;
}

std::shared_ptr<client::BattleRecord> record(const std::string& gameId, std::int64_t start, const char* point)
{
    auto made = std::make_shared<client::BattleRecord>();
    made->gameId = gameId;
    made->area = 3;
    made->startTime = start;
    // The end is derived from the start, so the expected documents below hold 1000 + 1800 = 2800
    // and 5000000000123 + 1800 = 5000000001923.
    made->endTime = start + 1800;
    made->playerNum = 4;
    made->rank = 2;
    made->point = tov::Bignum(point);
    return made;
}

TEST(OptionRecordsTest, TwoBattleRecordsAreWrittenNewestFirstAndReadBack)
{
    MemoryOption option;
    option.load();
    option.addBattleRecord(record("older", 1000, "25000"));
    option.addBattleRecord(record("newer", 5000000000123LL, "-1200"));
    const std::string stored = option.serializeBattleRecords();
    const std::string document = decode(stored);
    // The whole text is compared, so key order and spacing are part of the format: keys are sorted
    // by name, no blanks are written, and the point is a string while the times are numbers.
    EXPECT_EQ(document,
        R"({"battle":[{"area":3,"endTime":5000000001923,"gameId":"newer","playerNum":4,"point":"-1200","rank":2,)"
        R"("startTime":5000000000123},{"area":3,"endTime":2800,"gameId":"older","playerNum":4,"point":"25000",)"
        R"("rank":2,"startTime":1000}]})");

    // The reader gets the very text that the writer made, so this half fails if the two sides
    // disagree about the format.
    const auto loaded = loadedWith(stored);
    const auto newer = loaded->getBattleRecord(0);
    const auto older = loaded->getBattleRecord(1);
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(newer->gameId, "newer");
    EXPECT_EQ(newer->area, 3u);
    EXPECT_EQ(newer->startTime, 5000000000123LL); // the 64-bit time is kept whole
    EXPECT_EQ(newer->endTime, 5000000001923LL);
    EXPECT_EQ(newer->playerNum, 4u);
    EXPECT_EQ(newer->rank, 2u);
    EXPECT_EQ(newer->point, tov::Bignum(-1200));
    EXPECT_EQ(older->gameId, "older");
    EXPECT_EQ(older->point, tov::Bignum(25000));
}

TEST(OptionRecordsTest, EmptyListsAndNonAsciiTextsAreWrittenCompactly)
{
    MemoryOption option;
    option.load();
    EXPECT_EQ(decode(option.serializeBattleRecords()), R"({"battle":[]})");
    EXPECT_EQ(decode(option.serializeGuideRecordSet()), R"({"guide":[]})");
    EXPECT_TRUE(loadedWith(option.serializeBattleRecords(), option.serializeGuideRecordSet())
                    ->guideRecords()
                    .empty());

    option.addBattleRecord(record("卓-1", -5, "0"));
    EXPECT_NE(decode(option.serializeBattleRecords()).find("\"gameId\":\"卓-1\""), std::string::npos);
    // Adding the same id again raises its count instead of adding an entry. The written list is
    // ordered by id, so -4 comes before 12 although it was added last.
    option.addGuideRecord(12);
    option.addGuideRecord(12);
    option.addGuideRecord(12);
    option.addGuideRecord(-4);
    EXPECT_EQ(
        decode(option.serializeGuideRecordSet()), R"({"guide":[{"count":1,"id":-4},{"count":3,"id":12}]})");
    // A game id that is not UTF-8 is replaced, not thrown out of the save.
    option.addBattleRecord(record(std::string("bad\xff", 4), 0, "1"));
    // The byte 0xFF can't occur in UTF-8; it comes out as EF BF BD, the encoding of the
    // replacement character U+FFFD.
    EXPECT_NE(
        decode(option.serializeBattleRecords()).find("\"gameId\":\"bad\xEF\xBF\xBD\""), std::string::npos);
}

TEST(OptionRecordsTest, NumbersAreReadTolerantlyAndRecordsOfTheWrongShapeAreSkipped)
{
    // The one record that must survive: 1.9 is cut to 1, true counts as 1, "+5" parses as 5, and
    // the start time is the largest signed 64-bit value.
    const std::string good
        = R"({"area":1.9,"endTime":-7,"gameId":"ok","playerNum":true,"point":"+5","rank":0,)"
          R"("startTime":9223372036854775807})";
    // Each further entry has one defect: a text as area, no point, a negative area, an area of
    // 2^32 that is too big for 32 bits, a time beyond 64 bits, a point with trailing letters, a
    // numeric game id. The last three entries are not objects at all.
    const std::string document = "{\"battle\":[" + good
        + R"(,{"area":"x","endTime":0,"gameId":"a","playerNum":4,"point":"1","rank":1,"startTime":0})"
          R"(,{"area":1,"endTime":0,"gameId":"b","playerNum":4,"rank":1,"startTime":0})"
          R"(,{"area":-1,"endTime":0,"gameId":"c","playerNum":4,"point":"1","rank":1,"startTime":0})"
          R"(,{"area":4294967296,"endTime":0,"gameId":"d","playerNum":4,"point":"1","rank":1,"startTime":0})"
          R"(,{"area":1,"endTime":1e300,"gameId":"e","playerNum":4,"point":"1","rank":1,"startTime":0})"
          R"(,{"area":1,"endTime":0,"gameId":"f","playerNum":4,"point":"12abc","rank":1,"startTime":0})"
          R"(,{"area":1,"endTime":0,"gameId":7,"playerNum":4,"point":"1","rank":1,"startTime":0})"
          R"(,[1,2],"text",null]})";
    const auto option = loadedWith(encode(document));
    const auto records = option->battleRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->gameId, "ok");
    EXPECT_EQ(records[0]->area, 1u);
    EXPECT_EQ(records[0]->endTime, -7);
    EXPECT_EQ(records[0]->playerNum, 1u);
    EXPECT_EQ(records[0]->point, tov::Bignum(5));
    EXPECT_EQ(records[0]->startTime, 9223372036854775807LL);
}

TEST(OptionRecordsTest, GuideDocumentsKeepTheFirstRecordOfAnId)
{
    // For id 5 the count 1 wins over the later 9. Fractions are cut toward zero, so 6.9 becomes id
    // 6 and -2.5 becomes count -2; the entries with a count in quotes or no count are skipped.
    const auto option = loadedWith("",
        encode(R"({"guide":[{"count":1,"id":5},{"count":9,"id":5},)"
               R"({"count":-2.5,"id":6.9},{"count":"3","id":7},{"id":8}]})"));
    const auto guides = option->guideRecords();
    ASSERT_EQ(guides.size(), 2u);
    EXPECT_EQ(guides.at(5)->count, 1);
    EXPECT_EQ(guides.at(6)->id, 6);
    EXPECT_EQ(guides.at(6)->count, -2);
}

TEST(OptionRecordsTest, AThirdRecordInTheFileIsLoadedButTheNextAddKeepsTwo)
{
    std::string document = R"({"battle":[)";
    for (int i = 0; i < 3; ++i) {
        document += (i ? "," : "") + std::string(R"({"area":0,"endTime":0,"gameId":"g)") + std::to_string(i)
            + R"(","playerNum":4,"point":"0","rank":1,"startTime":0})";
    }
    document += "]}";
    const auto option = loadedWith(encode(document));
    EXPECT_EQ(option->battleRecords().size(), 3u);
    // The limit of two is applied on adding, not on loading: "new" goes to the front, g0 moves to
    // second place, and g1 and g2 drop out.
    option->addBattleRecord(record("new", 0, "0"));
    ASSERT_EQ(option->battleRecords().size(), 2u);
    EXPECT_EQ(option->getBattleRecord(0)->gameId, "new");
    EXPECT_EQ(option->getBattleRecord(1)->gameId, "g0");
}

TEST(OptionRecordsTest, UnreadableTextsLeaveTheListsEmptyAndOnlyBadJsonIsReported)
{
    // A message appears only when the decoded text is not JSON, and it repeats the stored base64
    // text. Valid JSON of the wrong shape, such as an array at the top or an object in place of
    // the list, is passed over silently.
    const struct {
        std::string battles;
        std::string guides;
        std::string message;
    } cases[] = {
        { "", "", "" },
        { "!!!!", "@@@@", "" }, // no base64 character at all: nothing decoded, nothing said
        { encode("{\"battle\":[1,"), "",
            "deserializeBattleRecords: parse error:\n" + encode("{\"battle\":[1,") + "\n" },
        { "", encode("not json"), "deserializeGuideRecordSet: parse error:\n" + encode("not json") + "\n" },
        { encode("[1,2]"), encode("{\"other\":[]}"), "" },
        { encode("{\"battle\":{\"area\":1}}"), encode("{\"guide\":7}"), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.battles + " / " + c.guides);
        testing::internal::CaptureStderr();
        const auto option = loadedWith(c.battles, c.guides);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_TRUE(option->battleRecords().empty());
        EXPECT_TRUE(option->guideRecords().empty());
        // The other settings load all the same.
        EXPECT_EQ(option->windowWidth, 1280);
    }
}

} // namespace
} // namespace kren::framework
