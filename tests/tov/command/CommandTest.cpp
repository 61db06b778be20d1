/*
 * Checks the one-line text form of a command and the helpers it rests on: the name table, percent
 * escaping, and seat codes. A command is written as number, name, key=value parameters and
 * positional arguments with one space between tokens, and parse() takes the same line apart again.
 * The write tests therefore mostly feed toString(true) back into parse() on a fresh command, while
 * the parse tests start from literal lines, many of them malformed. The access tests work on a
 * command in memory, including the payload and callback that never reach the line.
 */
#include "tov/Command.h"
#include "tov/PercentEscape.h"
#include "tov/mj/SeatCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::Command;

// A command compared field by field; the payload and callback are not on the line.
void expectSame(const Command& a, const Command& b)
{
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.number(), b.number());
    EXPECT_EQ(a.arguments(), b.arguments());
    EXPECT_EQ(a.parameters(), b.parameters());
}

TEST(CommandNames, TableLooksUpBothWays)
{
    EXPECT_EQ(tov::commandName(0), "NULL");
    EXPECT_EQ(tov::commandName(19), "sutehai?");
    EXPECT_EQ(tov::commandName(39), "_ex_");
    EXPECT_EQ(tov::commandName(40), "");
    EXPECT_EQ(tov::commandName(-1), "");
    // The round trip holds only while each id has a name of its own; two ids sharing one name
    // would make the reverse lookup return the wrong id for one of them.
    for (std::int32_t id = 0; id < tov::kCommandCount; ++id)
        EXPECT_EQ(tov::commandIdByName(tov::commandName(id)), id);
    EXPECT_EQ(tov::commandIdByName("naki?"), tov::kCmdNakiPrompt);
    // Lookup needs the whole name in the right case. An unknown name gives 0, which is also the id
    // of "NULL", so the id alone cannot tell the two apart.
    EXPECT_EQ(tov::commandIdByName("naki"), 0);
    EXPECT_EQ(tov::commandIdByName("HELLO"), 0);
    EXPECT_EQ(tov::commandIdByName(""), 0);
}

TEST(CommandWrite, EscapesValuesAndArgumentsInKeyOrder)
{
    Command command(tov::kCmdNull, 0);
    command.set("b", "x y");
    command.set("a", "1=2");
    command.addArg("50%");
    // Parameters come out sorted by key, not in the order they were set, and before the arguments.
    // The '=' in the value becomes %3D and the space %20, so the line still splits at the right
    // places.
    EXPECT_EQ(command.toString(true), "0 NULL a=1%3D2 b=x%20y 50%25");
    // The unescaped form is not fit for parsing: "x y" would split into two tokens.
    EXPECT_EQ(command.toString(false), "0 NULL a=1=2 b=x y 50%");

    Command back;
    ASSERT_TRUE(back.parse(command.toString(true).c_str()));
    expectSame(back, command);
}

TEST(CommandWrite, Greeting)
{
    Command hello(tov::kCmdHello, 7);
    hello.set("tov", "0.2");
    hello.set("name", "guest");
    EXPECT_EQ(hello.toString(true), "7 hello name=guest tov=0.2");
}

TEST(CommandWrite, Utf8NameRoundTrips)
{
    const std::string name = "\u30d7\u30ec\u30a4\u30e4\u30fc"; // five characters, fifteen bytes
    Command hello(tov::kCmdHello, 1);
    hello.set("name", name);
    const std::string line = hello.toString(true);
    // Works because name is the only parameter and no argument follows, so the value runs to the
    // end of the line.
    const std::string escaped = line.substr(line.find("name=") + 5);
    // Each of the fifteen bytes is escaped on its own as three characters: 15 * 3 = 45.
    EXPECT_EQ(escaped.size(), 45u);
    EXPECT_EQ(escaped.substr(0, 9), "%E3%83%97");

    Command back;
    ASSERT_TRUE(back.parse(line.c_str()));
    EXPECT_EQ(back.get("name"), name);
}

TEST(CommandWrite, EmptyArgumentKeepsItsPlace)
{
    Command say(tov::kCmdSay, 1);
    say.addArg("A0");
    say.addArg("");
    say.addNameArg(tov::kCmdTenpai);
    // The empty argument shows only as two spaces in a row, so a parser that merged spaces would
    // lose it and shift "tenpai" to index 1.
    EXPECT_EQ(say.toString(true), "1 say A0  tenpai");

    Command back;
    ASSERT_TRUE(back.parse(say.toString(true).c_str()));
    EXPECT_EQ(back.arguments(), (std::vector<std::string> { "A0", "", "tenpai" }));
    EXPECT_TRUE(back.hasNameArg(tov::kCmdTenpai));
    EXPECT_FALSE(back.hasNameArg(tov::kCmdRichi));
}

TEST(CommandWrite, EveryByteOutsidePrintableAsciiIsEscaped)
{
    std::string all;
    // Starts at 1 because percentEscape() takes a C string, which a zero byte would end.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = tov::percentEscape(all.c_str());
    for (const char c : escaped) {
        EXPECT_GT(static_cast<unsigned char>(c), 0x20);
        EXPECT_LT(static_cast<unsigned char>(c), 0x7F);
        EXPECT_NE(c, '=');
    }
    EXPECT_EQ(tov::percentUnescape(escaped.data(), escaped.size()), all);
    EXPECT_EQ(tov::percentEscape("a\x7f"), "a%7F");
    EXPECT_EQ(tov::percentEscape(nullptr), "");
}

// One line and the full state expected after parsing it. The state is checked for failing lines
// too, since parse() leaves behind what it had read.
struct ParseCase {
    const char* line;
    // Needed beside the id: "-12 NULL" succeeds with id 0, the same id a failed line leaves.
    bool ok;
    std::int32_t id;
    std::int32_t number;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> parameters;
};

TEST(CommandParse, Table)
{
    // The line is split at single spaces before unescaping, so "ack%20x" is one token. A token
    // with a non-empty key before its first '=' is a parameter; the rest are arguments. With at
    // least two arguments the first is taken off as the number, then the second as the name if it
    // is known. So "5 bogus x" fails with number 5 and "bogus", "x" left, while a malformed escape
    // fails earlier, with number 0 and "1", "ack" still in place. Numbers stop at the first
    // non-digit and clamp to the 32-bit range.
    const ParseCase cases[] = {
        { "5 hello", true, tov::kCmdHello, 5, {}, {} },
        { "hello", false, 0, 0, { "hello" }, {} },
        { "5 bogus x", false, 0, 5, { "bogus", "x" }, {} },
        { "3 seat x=1 A0", true, tov::kCmdSeat, 3, { "A0" }, { { "x", "1" } } },
        { "3 seat =1 A0", true, tov::kCmdSeat, 3, { "=1", "A0" }, {} },
        { "3 seat A0 ", true, tov::kCmdSeat, 3, { "A0", "" }, {} },
        { "3 seat k= k2=a=b", true, tov::kCmdSeat, 3, {}, { { "k", "" }, { "k2", "a=b" } } },
        { "3 seat k=1 k=2", true, tov::kCmdSeat, 3, {}, { { "k", "2" } } },
        // The parameter stays even when the line has too few arguments.
        { "x=1 7", false, 0, 0, { "7" }, { { "x", "1" } } },
        { "", false, 0, 0, { "" }, {} },
        { "-12 NULL", true, 0, -12, {}, {} },
        { "+4 ack", true, tov::kCmdAck, 4, {}, {} },
        { "abc ack", true, tov::kCmdAck, 0, {}, {} },
        { "12x ack", true, tov::kCmdAck, 12, {}, {} },
        { "99999999999 ack", true, tov::kCmdAck, 2147483647, {}, {} },
        { "-99999999999 ack", true, tov::kCmdAck, -2147483647 - 1, {}, {} },
        { " 1 ack", false, 0, 0, { "1", "ack" }, {} },
        { "1  ack", false, 0, 1, { "", "ack" }, {} },
        { "1 hel%6co", true, tov::kCmdHello, 1, {}, {} },
        { "1 ack a%00b", true, tov::kCmdAck, 1, { std::string("a\0b", 3) }, {} },
        // A malformed escape fails the line where it stands.
        { "1 ack %4", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack ab%", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack %zz", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack %4g", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack a%00b%zzc%", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack k=%z1 x", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack k=v%", false, 0, 0, { "1", "ack" }, {} },
        { "1 ack%20x y", false, 0, 1, { "ack x", "y" }, {} },
        { "2 _ex_ dirno=3 voice", true, tov::kCmdEx, 2, { "voice" }, { { "dirno", "3" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Every field starts out filled, so a case passes only if parse() clears old state, the
        // payload included, even when the line fails.
        Command command(tov::kCmdPon, 99);
        command.addArg("stale");
        command.set("stale", "1");
        command.setData(std::make_shared<Command::Payload>(3));
        EXPECT_EQ(command.parse(c.line), c.ok);
        EXPECT_EQ(command.id(), c.id);
        EXPECT_EQ(command.number(), c.number);
        EXPECT_EQ(command.arguments(), c.arguments);
        EXPECT_EQ(command.parameters(), c.parameters);
        EXPECT_EQ(command.data(), nullptr);
    }
}

TEST(CommandParse, StopsAtZeroByte)
{
    Command command;
    // The explicit length keeps the zero byte and the text behind it in the string. A raw zero
    // ends the line, whereas an escaped %00 is kept as part of an argument.
    const std::string line("1 ack x\0y z", 11);
    EXPECT_TRUE(command.parse(std::string_view(line)));
    EXPECT_EQ(command.arguments(), std::vector<std::string> { "x" });
}

TEST(CommandParse, ALineOfTooManyTokensFails)
{
    // Number and name, then arguments up to the cap: the last token is one too many.
    std::string line = "1 ack";
    // Two tokens are already there, so the loop brings the total to exactly kMaxTokens.
    for (std::size_t i = 2; i < Command::kMaxTokens; ++i)
        line += " x";
    Command command;
    EXPECT_TRUE(command.parse(line));
    EXPECT_EQ(command.argCount(), Command::kMaxTokens - 2);
    line += " x";
    EXPECT_FALSE(command.parse(line));
    EXPECT_LE(command.argCount(), Command::kMaxTokens);
    // A megabyte of spaces is as many empty tokens.
    EXPECT_FALSE(command.parse("1 ack" + std::string(1 << 20, ' ')));
    // The cap must also bound what a refused line leaves stored.
    EXPECT_LE(command.argCount(), Command::kMaxTokens);
}

TEST(CommandParse, UnescapeNeverReadsPastItsLength)
{
    // The bytes after the given length are not part of the text; an escape
    // cut by the length is malformed.
    const char buffer[] = { '%', '4', '1', '%', '4' };
    std::string out;
    EXPECT_TRUE(tov::percentUnescape(buffer, 3, out));
    EXPECT_EQ(out, "A");
    EXPECT_FALSE(tov::percentUnescape(buffer, 2, out));
    // The earlier "A" is gone: output is replaced on each call, not appended to.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(tov::percentUnescape(buffer, 5, out));
    // On failure the text decoded before the fault remains, here %41 ahead of the cut %4.
    EXPECT_EQ(out, "A");
    EXPECT_FALSE(tov::percentUnescape("%4\0", 3, out));
    EXPECT_EQ(tov::percentUnescape(buffer, 3), "A");
    // This overload returns the same prefix but gives no sign that the text was malformed.
    EXPECT_EQ(tov::percentUnescape(buffer, 5), "A");
    EXPECT_EQ(tov::percentUnescape("%4a%4A", 6), "JJ");
    EXPECT_EQ(tov::percentUnescape("ab\0cd", 5), "ab");
}

TEST(CommandAccess, ArgumentsAndParameters)
{
    Command command(tov::kCmdTsumo, 3);
    EXPECT_EQ(command.argCount(), 0u);
    EXPECT_EQ(command.getArg(0), "");
    command.addArg("A0");
    command.addArgString("68");
    // A null pointer still takes up a position, so the count rises to 3.
    command.addArg(nullptr);
    EXPECT_EQ(command.argCount(), 3u);
    EXPECT_EQ(command.getArg(1), "68");
    EXPECT_EQ(command.getArg(3), "");

    EXPECT_FALSE(command.hasKey("gameid"));
    EXPECT_EQ(command.get("gameid"), "");
    std::string out = "untouched";
    // A missing key leaves the output alone, so callers can preset a default.
    EXPECT_FALSE(command.get("gameid", out));
    EXPECT_EQ(out, "untouched");
    command.set("gameid", "g1");
    command.set("gameid", "g2");
    EXPECT_TRUE(command.get("gameid", out));
    EXPECT_EQ(out, "g2");
    command.erase("gameid");
    EXPECT_FALSE(command.hasKey("gameid"));

    EXPECT_FALSE(command.hasReconnect());
    // Presence of the key decides, not its value.
    command.set("reconnect", "");
    EXPECT_TRUE(command.hasReconnect());
}

TEST(CommandAccess, KeepIdentityKeepsNameAndVersion)
{
    Command hello(tov::kCmdHello);
    hello.set("name", "guest");
    hello.set("tov", "0.2");
    hello.set("room", "7");
    // Shares a prefix with "name" and must still be dropped, so keys are compared whole.
    hello.set("names", "x");
    hello.keepIdentity();
    EXPECT_EQ(
        hello.parameters(), (std::map<std::string, std::string> { { "name", "guest" }, { "tov", "0.2" } }));
}

TEST(CommandAccess, CopiesSharePayloadAndKeepCallback)
{
    Command command(tov::kCmdEx);
    EXPECT_EQ(command.dataSize(), 0u);
    auto payload = std::make_shared<Command::Payload>(Command::Payload { 1, 2, 3 });
    command.setData(payload);
    // setData() also records the payload's size as a parameter, which puts it on the line although
    // the bytes are not.
    EXPECT_EQ(command.get("datasize"), "3");
    EXPECT_EQ(command.dataSize(), 3u);
    int called = 0;
    command.setSentCallback([&called] { ++called; });

    const Command copy = command;
    // Compares pointers: the copy refers to the same payload object, not to equal bytes.
    EXPECT_EQ(copy.data(), payload);
    ASSERT_TRUE(copy.sentCallback());
    copy.sentCallback()();
    EXPECT_EQ(called, 1);
}

TEST(CommandAccess, MalformedDataSizeIsRejectable)
{
    // The whole value must be decimal digits, with no sign, space or trailing letter. The largest
    // 64-bit number is refused although it would fit; one less is accepted. An empty value is bad,
    // unlike a missing key, which reads as size 0.
    const std::pair<const char*, std::uint64_t> cases[] = {
        { "0", 0 },
        { "16", 16 },
        { "18446744073709551614", 18446744073709551614u },
        { "18446744073709551615", Command::kBadDataSize },
        { "99999999999999999999", Command::kBadDataSize },
        { "", Command::kBadDataSize },
        { "-1", Command::kBadDataSize },
        { "3x", Command::kBadDataSize },
        { " 3", Command::kBadDataSize },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Command command;
        command.set("datasize", text);
        EXPECT_EQ(command.dataSize(), expected);
    }
}

TEST(SeatCode, DecodesLetterAndDigit)
{
    // The seat is the letter's offset from 'A' plus 26 times the digit, so "Z9" is 25 + 234 = 259.
    // Exactly two characters are accepted; '@', '[' and '/' sit just outside the letter and digit
    // ranges and catch bounds that are off by one.
    const std::pair<const char*, int> cases[] = {
        { "A0", 0 },
        { "B0", 1 },
        { "C0", 2 },
        { "D0", 3 },
        { "A1", 26 },
        { "Z9", 25 + 26 * 9 },
        { "a0", -1 },
        { "A", -1 },
        { "A0x", -1 },
        { "Ax", -1 },
        { "", -1 },
        { "@0", -1 },
        { "[0", -1 },
        { "A/", -1 },
    };
    for (const auto& [code, seat] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(tov::mj::seatFromCode(code), seat);
    }
}

} // namespace
