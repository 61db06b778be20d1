// The client's handling of each game command, fed straight to onCommand on
// the test thread: no connection, so answers are observed through the
// prepareCommand hook and the logger.

#include "tov/client/Client.h"

#include "tov/Logger.h"
#include "tov/Version.h"
#include "tov/mj/Config.h"
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tov::Command;
using tov::client::Client;
using tov::mj::parseTile;

// Stores what the client reports through its hooks so that tests can look at it afterwards.
// onPlayerAdded, prepareCommand and onGameStart replace the base versions without calling them;
// onGameEnd passes the call on, because the base version is what moves the client to its ended
// state.
class RecordingClient : public Client {
public:
    using Client::Client;

    void onPlayerAdded(const std::shared_ptr<tov::mj::Player>& player) override { added.push_back(player); }
    void prepareCommand(Command& command) override { prepared.push_back(command.toString(false)); }
    void onGameStart() override { ++starts; }
    void onGameEnd(const Seats& order) override
    {
        // Must be read before the base call, which changes the state; GameEndRanksAndOrder expects
        // kStateStarted here and kStateEnded afterwards.
        stateBeforeBase = clientState();
        endOrder = order;
        Client::onGameEnd(order);
    }

    std::vector<std::shared_ptr<tov::mj::Player>> added;
    std::vector<std::string> prepared;
    int starts = 0;
    int stateBeforeBase = -1;
    Seats endOrder;
};

Command line(const std::string& text)
{
    // A line that does not parse is reported with its text, but the test goes on with whatever the
    // command then holds.
    Command command;
    EXPECT_TRUE(command.parse(text)) << text;
    return command;
}

// A client with four seats (own seat `own`) and one red five per suit.
struct Table {
    std::shared_ptr<RecordingClient> client
        = std::make_shared<RecordingClient>(std::make_shared<tov::socket::TcpSocket>());

    // The order matters. The rules must be there before a hand starts, since unseen tiles are
    // counted from them, and the seat line must precede the player lines because it empties the
    // table.
    explicit Table(const std::string& own = "A0")
    {
        auto rules = std::make_shared<tov::mj::Config>();
        rules->setRedFives(1, 5);
        client->setRules(rules);
        feed("0 seat gameid=g7 " + own);
        for (const char* seat : { "A0 alice", "B0 bob", "C0 carol", "D0 dave" })
            feed(std::string("0 player ") + seat);
    }

    void feed(const std::string& text)
    {
        Command command = line(text);
        client->onCommand(command);
    }
    std::shared_ptr<tov::mj::Player> seat(int index) const { return client->player(index); }
    // Points are compared as text because they may have more digits than a built-in integer holds.
    std::string points(int index) const { return seat(index)->points().toString(); }
};

std::vector<std::string> texts(const tov::mj::TilesList& lists)
{
    std::vector<std::string> out;
    for (const auto& tiles : lists)
        out.push_back(tiles.toString());
    return out;
}

TEST(ClientCommands, ConstructionAndVersion)
{
    EXPECT_EQ(tov::getVersion().major, 0);
    EXPECT_EQ(tov::getVersion().minor, 2);
    EXPECT_EQ(tov::getVersion().toString(), "0.2");

    auto client = std::make_shared<Client>(std::make_shared<tov::socket::TcpSocket>());
    EXPECT_EQ(client->helloCommand().toString(false), "0 hello tov=0.2");
    EXPECT_EQ(client->clientState(), Client::kStateInitial);
    EXPECT_EQ(client->ownSeat(), 0);
    EXPECT_EQ(client->wallCount(), 0);
    EXPECT_EQ(client->flags(), 0u);
    // A new client has no logger and no players: ownPlayer is null even though ownSeat already
    // reads 0.
    EXPECT_EQ(client->logger(), nullptr);
    EXPECT_EQ(client->ownPlayer(), nullptr);
}

TEST(ClientCommands, HelloRepliesWithTheGreetingUnderTheReceivedNumber)
{
    // A null name means setName is never called, and the reply then has no name attribute at all.
    struct Case {
        const char* name;
        const char* reply;
    } cases[] = { { "guest", "3 hello name=guest tov=0.2" }, { nullptr, "3 hello tov=0.2" } };
    for (const Case& c : cases) {
        auto client = std::make_shared<RecordingClient>(std::make_shared<tov::socket::TcpSocket>());
        if (c.name)
            client->setName(c.name);
        Command hello = line("3 hello");
        client->onCommand(hello);
        // The reply carries number 3 from the received hello, not the 0 of the stored greeting.
        EXPECT_EQ(client->prepared, std::vector<std::string> { c.reply });
        EXPECT_EQ(client->helloCommand().number(), 0); // the template keeps its own number
    }
}

TEST(ClientCommands, SeatAndPlayersFillTheTable)
{
    auto client = std::make_shared<RecordingClient>(std::make_shared<tov::socket::TcpSocket>());
    // B0 is place 1: the letter selects the seat index, starting from A as 0.
    Command seat = line("0 seat gameid=g1 B0");
    client->onCommand(seat);
    EXPECT_EQ(client->ownSeat(), 1);
    EXPECT_EQ(client->gameId(), "g1");
    Command first = line("0 player A0 alice");
    client->onCommand(first);
    EXPECT_EQ(client->clientState(), Client::kStateInitial); // not the own seat
    // The name arrives percent-escaped and is stored as the three raw bytes. As this is the own
    // seat's player, the line also moves the client to the seated state.
    Command own = line("0 player B0 %E3%83%97");
    client->onCommand(own);
    EXPECT_EQ(client->clientState(), Client::kStateSeated);
    ASSERT_EQ(client->added.size(), 2u);
    EXPECT_EQ(client->added[1], client->ownPlayer());
    EXPECT_EQ(client->ownPlayer()->name(), "\xE3\x83\x97");
    EXPECT_EQ(client->ownPlayer()->gameId(), "g1");

    // A new "seat" empties the table but leaves the state word alone.
    Command again = line("0 seat C0");
    client->onCommand(again);
    EXPECT_EQ(client->playerCount(), 0);
    EXPECT_EQ(client->ownSeat(), 2);
    EXPECT_EQ(client->gameId(), "g1");
    EXPECT_EQ(client->clientState(), Client::kStateSeated);

    // Starting the game needs no players; the table is empty here since the second seat line.
    Command start = line("0 gamestart");
    client->onCommand(start);
    EXPECT_EQ(client->clientState(), Client::kStateStarted);
    EXPECT_EQ(client->starts, 1);
}

TEST(ClientCommands, ReconnectFlagFollowsNumberedCommandsOnly)
{
    // Each command with a number other than 0 sets the flag from its own reconnect attribute, so
    // one without it clears the flag. Commands numbered 0 neither set nor clear it, even when they
    // carry the attribute.
    Table t;
    t.feed("4 ready? reconnect=1");
    EXPECT_TRUE(t.client->isReconnect());
    t.feed("0 dice");
    EXPECT_TRUE(t.client->isReconnect());
    t.feed("5 ready?");
    EXPECT_FALSE(t.client->isReconnect());
    t.feed("0 dice reconnect=1");
    EXPECT_FALSE(t.client->isReconnect());
}

TEST(ClientCommands, PointAndRichiAmounts)
{
    // The sign chooses the operation: + adds, - subtracts and = replaces. An amount without a
    // sign, a sign without digits, a double sign, a missing amount or an unknown seat leaves the
    // 25000 untouched. The 30-digit case shows that the sum is not bounded by a machine integer.
    struct Case {
        const char* command;
        const char* points;
    } cases[] = {
        { "0 point A0 +1000", "26000" },
        { "0 point A0 -1000", "24000" },
        { "0 point A0 =30000", "30000" },
        { "0 point A0 1000", "25000" },
        { "0 richi A0 -1000", "24000" },
        { "0 point A0 +", "25000" },
        { "0 point A0", "25000" },
        { "0 point Z9 +1000", "25000" },
        { "0 point A0 +-500", "25000" },
        { "0 point A0 +123456789012345678901234567890", "123456789012345678901234592890" },
    };
    // A new table for each case keeps one amount from leaking into the next.
    for (const Case& c : cases) {
        Table t;
        t.feed("0 point A0 =25000");
        t.feed(c.command);
        EXPECT_EQ(t.points(0), c.points) << c.command;
    }
}

TEST(ClientCommands, KyokuStartSetsTheRoundAndCountsUnseenTiles)
{
    Table t("B0");
    // Gives seat 0 a tile and the wall a count of 50, so the empty hands and the zero wall after
    // kyokustart are real resets and not starting values.
    t.feed("0 tsumo A0 50 1m");
    // Arguments in order: round 3, dealer C0, honba 2, deposit 1000, round wind 2z, then the seat
    // winds of places 0 to 3. Place 0 thus gets 3z and place 3 gets 2z, and the turn starts with
    // the dealer, place 2.
    t.feed("0 kyokustart 3 C0 2 1000 2z 3z 4z 1z 2z");
    const auto& game = *t.client;
    EXPECT_EQ(game.roundNumber(), 3);
    EXPECT_EQ(game.dealer(), 2);
    EXPECT_EQ(game.turn(), 2);
    EXPECT_EQ(game.honba(), 2);
    EXPECT_EQ(game.deposit().toString(), "1000");
    EXPECT_EQ(game.wallCount(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.seat(i)->roundWind(), parseTile("2z"));
        EXPECT_TRUE(t.seat(i)->concealed().empty());
    }
    EXPECT_EQ(t.seat(0)->seatWind(), parseTile("3z"));
    EXPECT_EQ(t.seat(3)->seatWind(), parseTile("2z"));

    // One red five per suit: the plain and red records make one kind of four.
    EXPECT_EQ(game.unseenCount(parseTile("5m")), 4);
    EXPECT_EQ(game.unseenCount(parseTile("5M")), 4);
    EXPECT_EQ(game.unseenCount(parseTile("7z")), 4);
    // One count per kind and not per record: nine numbers in three suits and seven honors make 34.
    EXPECT_EQ(game.unseenCounts().size(), 34u);

    // The own tiles leave the unseen count. 5M and 5m are one kind, so it falls from 4 to 2, while
    // 5p and 1z fall to 3; the dora line then takes 1z to 2.
    t.feed("0 haipai B0 5M5m5p1z");
    t.feed("0 dora 1z 7z");
    EXPECT_EQ(game.unseenCount(parseTile("5m")), 2);
    EXPECT_EQ(game.unseenCount(parseTile("5p")), 3);
    EXPECT_EQ(game.unseenCount(parseTile("1z")), 2);
    EXPECT_EQ(game.unseenCount(parseTile("7z")), 4); // argument 1 is only the indicator
    // Three more 1z are shown while only two are unseen: the count goes 1, 0 and stays 0. The dora
    // list still takes all of them, four with the first.
    t.feed("0 uradora 1z");
    t.feed("0 uradora 1z");
    t.feed("0 uradora 1z");
    EXPECT_EQ(game.unseenCount(parseTile("1z")), 0); // never below zero
    EXPECT_EQ(game.dora().toString(), "1z1z1z1z");

    // A new hand empties the dora list and counts afresh.
    t.feed("0 kyokustart 4 D0 0 0 2z 3z 4z 1z 2z");
    EXPECT_TRUE(game.dora().empty());
    EXPECT_EQ(game.unseenCount(parseTile("1z")), 4);
}

TEST(ClientCommands, KyokuStartWithMissingSeatsAndArguments)
{
    // This client is built without Table, so it has no rules and gaps among its seats.
    auto client = std::make_shared<RecordingClient>(std::make_shared<tov::socket::TcpSocket>());
    Command seat = line("0 seat A0");
    client->onCommand(seat);
    Command player = line("0 player C0 carol"); // places 0 and 1 stay empty
    client->onCommand(player);
    // "x" is not a number and reads as round 0; the remaining arguments are absent, so the winds
    // stay null. The walk over the seats has to step past the two empty places.
    Command start = line("0 kyokustart x");
    client->onCommand(start);
    EXPECT_EQ(client->roundNumber(), 0);
    EXPECT_EQ(client->player(2)->roundWind(), nullptr);
    EXPECT_TRUE(client->unseenCounts().empty()); // no rule configuration
}

TEST(ClientCommands, TsumoDrawsAndCountsTheWall)
{
    Table t;
    t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    // Seat, wall count and tile, then the word rinshan, which sets the replacement draw mark. The
    // turn moves to the drawing seat.
    t.feed("0 tsumo C0 68 5m rinshan");
    EXPECT_EQ(t.client->turn(), 2);
    EXPECT_EQ(t.client->wallCount(), 68);
    EXPECT_EQ(t.seat(2)->drawnTile(), parseTile("5m"));
    EXPECT_NE(t.seat(2)->marks() & tov::mj::Player::kReplacementDraw, 0u);

    // A draw without a tile is still a draw: the seat gets the hidden tile, and without the extra
    // word the mark stays clear.
    t.feed("0 tsumo D0 67");
    EXPECT_EQ(t.client->turn(), 3);
    EXPECT_EQ(t.client->wallCount(), 67);
    EXPECT_EQ(t.seat(3)->drawnTile(), tov::mj::unknownTile());
    EXPECT_EQ(t.seat(3)->marks() & tov::mj::Player::kReplacementDraw, 0u);

    // The seat is checked before anything is stored, so the 3 never reaches the wall count.
    t.feed("0 tsumo Q7 3 1m"); // no such seat: nothing changes
    EXPECT_EQ(t.client->turn(), 3);
    EXPECT_EQ(t.client->wallCount(), 67);
}

TEST(ClientCommands, SutehaiFlagWord)
{
    // Expected flags are a bit sum: tsumogiri is 1, richi is 2, both together 3.
    struct Case {
        const char* command;
        std::uint32_t flags;
    } cases[] = {
        { "0 sutehai C0 5M tsumogiri richi", 3 },
        { "0 sutehai C0 5M richi", 2 },
        { "0 sutehai C0 5M tsumogiri", 1 },
        { "0 sutehai C0 5M", 0 },
    };
    for (const Case& c : cases) {
        Table t;
        t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
        t.feed("0 tsumo C0 60 5M");
        t.feed(c.command);
        const auto& discards = t.seat(2)->discards();
        ASSERT_EQ(discards.size(), 1u) << c.command;
        EXPECT_EQ(discards[0]->tile, parseTile("5M"));
        EXPECT_EQ(discards[0]->flags, c.flags) << c.command;
        // The client and the seat share one discard record, so a later change to it, such as the
        // called mark, shows in both.
        EXPECT_EQ(t.client->lastDiscard(), discards[0]);
    }
    Table t;
    // A discard needs a readable tile; neither an unknown group nor a missing argument adds a
    // record.
    t.feed("0 sutehai C0 zz");
    t.feed("0 sutehai C0");
    EXPECT_TRUE(t.seat(2)->discards().empty());
}

TEST(ClientCommands, OpenHaipaiAndSay)
{
    Table t("A0");
    t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    t.feed("0 haipai A0");
    EXPECT_TRUE(t.seat(0)->concealed().empty()); // needs both arguments
    t.feed("0 haipai A0 1m1m2p3p4s5s6s7z7z");
    EXPECT_EQ(t.seat(0)->concealed().size(), 9u);
    // A tile must be discarded first: the open line that follows claims it, and the called mark is
    // put on this last discard.
    t.feed("0 sutehai B0 1m");
    // The group in brackets comes out of the hand and the last argument is the claimed tile. Nine
    // concealed tiles become seven, and the turn jumps to the claiming seat.
    t.feed("0 open A0 (1m1m) 1m");
    EXPECT_EQ(t.seat(0)->meldCount(), 1);
    EXPECT_EQ(t.seat(0)->concealed().size(), 7u);
    EXPECT_EQ(t.client->turn(), 0);
    EXPECT_NE(t.client->lastDiscard()->flags & tov::mj::DiscardRecord::kCalled, 0u);

    // Of the two words said here only tenpai sets the mark, so ron must leave it clear.
    t.feed("0 say B0 ron");
    EXPECT_EQ(t.seat(1)->marks() & tov::mj::Player::kTenpai, 0u);
    t.feed("0 say B0 tenpai");
    EXPECT_NE(t.seat(1)->marks() & tov::mj::Player::kTenpai, 0u);
}

TEST(ClientCommands, NakiPromptReplacesOnlyTheOfferedLists)
{
    Table t("A0");
    t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    t.feed("0 haipai A0 3m4m5m5M6m7m5p5p5p9s9s9s1z");

    // With 5m offered, the hand completes a run in three ways. The pair is 5m5M, as red and plain
    // are one kind, and a quad would need three such tiles, so that list is empty.
    t.feed("1 naki? 5m chi pon kan no");
    EXPECT_EQ(texts(t.client->chiCandidates()), (std::vector<std::string> { "3m4m", "4m6m", "6m7m" }));
    EXPECT_EQ(texts(t.client->ponCandidates()), (std::vector<std::string> { "5m5M" }));
    EXPECT_TRUE(t.client->kanCandidates().empty());

    // Three 5p give three pairs by position but one by content, so a single candidate is listed.
    // Chi is not named in this prompt and its list keeps the three earlier entries.
    t.feed("2 naki? 5p pon no");
    EXPECT_EQ(texts(t.client->ponCandidates()), (std::vector<std::string> { "5p5p" }));
    EXPECT_EQ(t.client->chiCandidates().size(), 3u); // kept
    t.feed("3 naki? 9s kan no");
    EXPECT_EQ(texts(t.client->kanCandidates()), (std::vector<std::string> { "9s9s9s" }));
    EXPECT_EQ(texts(t.client->ponCandidates()), (std::vector<std::string> { "5p5p" })); // kept
    // The offer names pon but no readable tile, so the pon list is replaced by an empty one
    // instead of being kept.
    t.feed("4 naki? qq pon no");
    EXPECT_TRUE(t.client->ponCandidates().empty());
}

TEST(ClientCommands, SutehaiPromptRiichiAndQuadCandidates)
{
    Table t("A0");
    t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    // Thirteen tiles here; the draw on the next line brings the fourth 9p that the quad checks
    // below rely on.
    t.feed("0 haipai A0 1m2m3m5m5M6m7m8m9p9p9p1z1z");
    t.feed("0 tsumo A0 69 9p");

    // The richi value names kinds: 5m brings both 5m and 5M, 9s is not in the hand and drops out,
    // and 1z is listed once although it is held twice.
    t.feed("1 sutehai? richi=5m9s1z ankan");
    EXPECT_EQ(texts(t.client->riichiCandidates()), (std::vector<std::string> { "5m", "5M", "1z" }));
    EXPECT_EQ(texts(t.client->kanCandidates()), (std::vector<std::string> { "9p9p9p9p" }));

    // Prompts for a discard and for a call share one quad list. Two 1z are too few for an open
    // quad, so the 9p quad is replaced by nothing.
    t.feed("0 naki? 1z kan"); // an open quad of 1z: none, so the list empties
    EXPECT_TRUE(t.client->kanCandidates().empty());
    // Unlike the call lists, the riichi list is cleared when the prompt does not mention it.
    t.feed("2 sutehai?");
    EXPECT_TRUE(t.client->riichiCandidates().empty());

    t.feed("3 sutehai? richi=");
    EXPECT_TRUE(t.client->riichiCandidates().empty());
    t.feed("4 sutehai? kakan");
    EXPECT_EQ(texts(t.client->kanCandidates()), (std::vector<std::string> { "9p9p9p9p" }));
}

TEST(ClientCommands, GameEndRanksAndOrder)
{
    // The rank is the place in the list of pairs unless a rank attribute gives a number. B0_rank=0
    // makes two seats share rank 0 without moving the others; an empty value or "x2" falls back to
    // the place.
    struct Case {
        const char* command;
        int ranks[4]; // by seat index
    } cases[] = {
        { "0 gameend A0 35000 B0 25000 C0 22000 D0 18000", { 0, 1, 2, 3 } },
        { "0 gameend B0_rank=0 A0 35000 B0 25000 C0 22000 D0 18000", { 0, 0, 2, 3 } },
        { "0 gameend B0_rank= A0_rank=x2 A0 35000 B0 25000 C0 22000 D0 18000", { 0, 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        Table t;
        t.feed("0 gamestart");
        t.feed(c.command);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.seat(i)->finalRank(), c.ranks[i]) << c.command << " seat " << i;
        EXPECT_EQ(t.points(0), "35000");
        EXPECT_EQ(t.points(3), "18000");
        // The order handed to onGameEnd follows the pairs as listed, even in the case where a rank
        // attribute says otherwise.
        ASSERT_EQ(t.client->endOrder.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.client->endOrder[static_cast<std::size_t>(i)], t.seat(i));
        EXPECT_EQ(t.client->stateBeforeBase, Client::kStateStarted);
        EXPECT_EQ(t.client->clientState(), Client::kStateEnded);
        EXPECT_TRUE(t.client->hasEnded());
    }

    // Pairs in another order; a missing last points argument reads as 0.
    Table t;
    // X9 is no seat and is left out of the order, yet it uses up place 2. D0 therefore gets rank 3
    // while the order holds only three players.
    t.feed("0 gameend C0 40000 A0 30000 X9 1 D0");
    EXPECT_EQ(t.seat(2)->finalRank(), 0);
    EXPECT_EQ(t.seat(0)->finalRank(), 1);
    EXPECT_EQ(t.seat(3)->finalRank(), 3);
    EXPECT_EQ(t.points(3), "0");
    ASSERT_EQ(t.client->endOrder.size(), 3u);
    EXPECT_EQ(t.client->endOrder[0], t.seat(2));
    EXPECT_EQ(t.client->endOrder[2], t.seat(3));
}

TEST(ClientCommands, SendNumbersTheAnswerAfterThePrompt)
{
    auto client = std::make_shared<RecordingClient>(std::make_shared<tov::socket::TcpSocket>());
    std::ostringstream log;
    client->setLogger(std::make_shared<tov::Logger>(tov::Logger::kDebug, &log));
    // The 99 is there to be overwritten: send gives the answer the number of the prompt it belongs
    // to, here 12.
    Command answer(tov::kCmdSutehai, 99);
    answer.addArg("5M");
    answer.addNameArg(tov::kCmdTsumogiri);
    // The hook and the log line both come about although the socket is not connected, which is how
    // these tests can see answers at all.
    EXPECT_FALSE(client->send(answer, line("12 sutehai?"))); // not connected: dropped
    EXPECT_EQ(client->prepared, std::vector<std::string> { "12 sutehai 5M tsumogiri" });
    EXPECT_NE(log.str().find(" DEBUG | 12 sutehai 5M tsumogiri\n"), std::string::npos) << log.str();
}

TEST(ClientCommands, UnknownCommandsChangeNothing)
{
    Table t;
    t.feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    // Numbered or not, a command without a handler must draw no answer and leave turn and seats
    // alone.
    for (const char* text :
        { "7 error x", "0 kyokuend", "0 agari A0 B0", "0 ryukyoku", "0 _ex_ room", "0 NULL", "0 yes" })
        t.feed(text);
    EXPECT_EQ(t.client->turn(), 0);
    EXPECT_EQ(t.client->playerCount(), 4);
    EXPECT_TRUE(t.client->prepared.empty());
}

std::string repeated(const std::string& tile, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += tile;
    return out;
}

// A table whose client logs to a string, in a hand that has just started.
struct LoggedTable : Table {
    // The Table base is built first, so its seat and player lines run before the logger is set.
    // The log holds only what comes from here on, starting with the hand's opening line.
    LoggedTable()
    {
        client->setLogger(log);
        feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
    }
    bool logged(const std::string& text) const { return out.str().find(text) != std::string::npos; }

    // Members are initialised in declaration order, so the stream exists before the logger that is
    // given its address.
    std::ostringstream out;
    std::shared_ptr<tov::Logger> log = std::make_shared<tov::Logger>(tov::Logger::kDebug, &out);
};

// A seat never holds more concealed tiles than a hand and its draw: the
// counts grow exponentially with the hand, so one long line would stall the
// socket thread. Each line here is refused as a whole and logged.
TEST(ClientRefuses, TilesPastAHandAndItsDraw)
{
    // The limit is fourteen tiles, thirteen and a draw. It applies to the total: a second deal of
    // only two is refused because 13 + 2 makes 15.
    struct Case {
        const char* name;
        std::vector<std::string> before; // accepted lines
        std::string refused;
        std::string concealed; // the own seat's tiles afterwards
    };
    const std::string thirteen = "1m2m3m4m5m6m7m8m9m1p2p3p4p";
    const Case cases[] = {
        { "a deal of fifteen", {}, "0 haipai A0 " + thirteen + "5p6p", "" },
        { "a deal of 120 copies", {}, "0 haipai A0 " + repeated("1m", 120), "" },
        { "a second deal past the draw", { "0 haipai A0 " + thirteen }, "0 haipai A0 5p6p", thirteen },
        { "a draw into a full hand", { "0 haipai A0 " + thirteen, "0 tsumo A0 69 5p" }, "0 tsumo A0 68 6p",
            "1m2m3m4m5m6m7m8m9m1p2p3p4p5p" },
        { "a shown hand of 64", { "0 haipai A0 " + thirteen }, "0 open A0 " + repeated("2s", 64), thirteen },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedTable table;
        for (const std::string& text : c.before)
            table.feed(text);
        // Read after the accepted lines and just before the refused one. In the draw case the wall
        // must stay at 69 and not take the 68 of the refused line.
        const int turn = table.client->turn();
        const int wall = table.client->wallCount();
        table.feed(c.refused);
        // concealedTiles includes the drawn tile, which is why the full hand reads as fourteen
        // tiles ending in 5p.
        EXPECT_EQ(table.seat(0)->concealedTiles().toString(), c.concealed);
        EXPECT_EQ(table.client->turn(), turn);
        EXPECT_EQ(table.client->wallCount(), wall);
        EXPECT_TRUE(table.logged("ignored server line")) << table.out.str();
    }
}

TEST(ClientRefuses, HiddenTilesPastAHandAndItsDrawToo)
{
    LoggedTable table;
    // Hidden tiles count towards the limit like known ones. Sixty are refused, then thirteen and
    // one draw fill the hand and the second draw is turned away.
    table.feed("0 haipai B0 " + repeated("xx", 60));
    EXPECT_TRUE(table.seat(1)->concealedTiles().empty());
    table.feed("0 haipai B0 " + repeated("xx", 13));
    table.feed("0 tsumo B0 69");
    table.feed("0 tsumo B0 68");
    EXPECT_EQ(table.seat(1)->concealedTiles().size(), 14u);
}

// 120 copies of one kind and an own-quad prompt once took half a minute.
TEST(ClientRefuses, QuadCandidatesOfAnOversizedHandAreNeverListed)
{
    LoggedTable table;
    // Both oversized lines are refused, so the prompts below find an empty hand and have nothing
    // to combine.
    table.feed("0 haipai A0 " + repeated("1m", 120));
    table.feed("0 open A0 " + repeated("1m", 120));
    table.feed("0 sutehai? ankan kakan");
    table.feed("0 naki? 1m pon chi kan");
    EXPECT_TRUE(table.client->kanCandidates().empty());
    EXPECT_TRUE(table.client->ponCandidates().empty());
    EXPECT_TRUE(table.seat(0)->concealedTiles().empty());
}

TEST(ClientRefuses, NamesAndIdsWithAZeroByte)
{
    LoggedTable table;
    // The whole line is refused before any part of it takes effect: the id stays g7 and the four
    // players keep their seats.
    table.feed("0 seat gameid=g%00x A0");
    EXPECT_EQ(table.client->gameId(), "g7");
    EXPECT_EQ(table.client->playerCount(), 4); // the seat line did not empty the table

    // A valid seat line empties the table, so the null checked after the next line shows that the
    // refused player was not added.
    Command fresh = line("0 seat gameid=g8 A0");
    table.client->onCommand(fresh);
    table.feed("0 player B0 bo%00b");
    EXPECT_EQ(table.seat(1), nullptr);
    table.feed("0 player B0 bob");
    ASSERT_NE(table.seat(1), nullptr);
    EXPECT_EQ(table.seat(1)->name(), "bob");
    EXPECT_TRUE(table.logged("zero byte"));
}

// A refused line's values are unescaped from the wire, so a server could end the
// log line early and write one of its own after it. Control bytes and '%' are
// logged escaped: the refusal is one log line, and it reads as the wire did.
TEST(ClientRefuses, ARefusedLineIsLoggedAsOneLineWithItsControlBytesEscaped)
{
    // Both fields use the same escapes, but not everything comes back escaped: %20 is logged as a
    // plain space, while control bytes, 7F and the percent sign itself return to their wire form.
    struct Case {
        std::string wire;
        std::string logged;
    };
    const Case cases[] = {
        { "0 player B0 x%00%0A2026-12-27%2000:00:00%20ERROR%20|%20forged",
            "0 player B0 x%00%0A2026-12-27 00:00:00 ERROR | forged" },
        { "0 seat gameid=a%0D%0Ab%00%09%7F A0", "0 seat gameid=a%0D%0Ab%00%09%7F A0" },
        { "0 player B0 100%25%00", "0 player B0 100%25%00" },
    };
    for (const Case& c : cases) {
        LoggedTable table;
        // Remembering the length cuts off earlier log text, so exactly one newline in the
        // remainder means exactly one log line.
        const std::size_t before = table.out.str().size();
        table.feed(c.wire);
        const std::string text = table.out.str().substr(before);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.find('\r'), std::string::npos) << text;
        EXPECT_EQ(text.find('\0'), std::string::npos) << text;
        EXPECT_NE(text.find("ignored server line (zero byte in the "), std::string::npos) << text;
        EXPECT_NE(text.find("): " + c.logged + "\n"), std::string::npos) << text;
    }
}

// A long refused line is cut for the log, never inside an escape.
TEST(ClientRefuses, ALongRefusedLineIsCutBetweenEscapes)
{
    // An escape is three characters long, so shifting the text by 0 to 3 puts the 200-character
    // limit at each position within one. After the 12 characters of "0 player B0 ", pad 0 leaves
    // room for 62 escapes, 198 characters; pad 1 gives 199 and pad 2 gives 200; pad 3 fits only 61
    // and is back at 198.
    for (std::size_t pad = 0; pad < 4; ++pad) {
        LoggedTable table;
        const std::size_t before = table.out.str().size();
        std::string name(pad, 'n');
        for (int i = 0; i < 100; ++i)
            name += "%0A";
        table.feed("0 player B0 " + name + "%00");
        const std::string text = table.out.str().substr(before);
        const std::size_t start = text.find("): ");
        const std::size_t end = text.find("...\n");
        ASSERT_NE(start, std::string::npos) << text;
        ASSERT_NE(end, std::string::npos) << text;
        const std::string shown = text.substr(start + 3, end - start - 3);
        EXPECT_LE(shown.size(), 200u);
        EXPECT_GE(shown.size(), 198u);
        // The text from the last percent sign must be one complete escape; a cut inside it would
        // leave "%" or "%0".
        const std::string tail = shown.substr(shown.rfind('%'));
        EXPECT_EQ(tail, "%0A") << shown;
    }
}

TEST(ClientRefuses, NumbersPastTheDigitLimit)
{
    // The largest number allowed: exactly kMaxDigits nines. It is accepted, and one further digit
    // is refused.
    const std::string longest(tov::Bignum::kMaxDigits, '9');
    LoggedTable table;
    table.feed("0 point A0 =" + longest);
    EXPECT_EQ(table.points(0), longest);
    table.feed("0 point A0 +" + longest + "9");
    table.feed("0 point A0 =" + std::string(100000, '7'));
    EXPECT_EQ(table.points(0), longest);
    // Only A0's amount is too long, but B0's valid 100 is not applied either and the game does not
    // end: the line counts as a whole.
    table.feed("0 gameend A0 1" + longest + " B0 100");
    EXPECT_EQ(table.points(1), "0");
    EXPECT_NE(table.client->clientState(), Client::kStateEnded);
    EXPECT_TRUE(table.logged("number too long"));
}

TEST(ClientLog, CredentialsAreMasked)
{
    LoggedTable table;
    // Password-like keys are masked whatever their case, as Token shows, while platform stays
    // readable. The four masked values share a beginning, so one search of the log covers them
    // all.
    Command login(tov::kCmdEx, 0);
    login.set("encpassword", "s3cr3t-one");
    login.set("password", "s3cr3t-two");
    login.set("Token", "s3cr3t-three");
    login.set("platform", "linux");
    login.addArg("login");
    table.client->post(login);
    // Changes the stored greeting itself, so the answer to the hello on the next line carries the
    // password into the log path.
    table.client->helloCommand().set("password", "s3cr3t-four");
    table.feed("1 hello"); // the greeting answer goes through post too
    const std::string text = table.out.str();
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_NE(text.find("Token=*** encpassword=*** password=*** platform=linux login"), std::string::npos)
        << text;
    // The command itself keeps its values.
    EXPECT_EQ(login.get("password"), "s3cr3t-two");
}

TEST(Logger, WritesAtOrAboveTheThreshold)
{
    std::ostringstream out;
    tov::Logger logger(tov::Logger::kWarn, &out);
    // The threshold itself passes: with kWarn set, kInfo is dropped and kWarn is written.
    logger.write(tov::Logger::kInfo, "dropped");
    logger.write(tov::Logger::kWarn, "kept");
    logger.write(tov::Logger::kFatal, "last");
    const std::string text = out.str();
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    // "YYYY-MM-DD HH:MM:SS WARN | kept"
    const std::string first = text.substr(0, text.find('\n'));
    // The time differs on each run, so only its shape is checked: 19 characters, a dash at index 4
    // and a colon at index 13.
    ASSERT_EQ(first.size(), 19u + std::string(" WARN | kept").size()) << first;
    EXPECT_EQ(first.substr(4, 1), "-");
    EXPECT_EQ(first.substr(13, 1), ":");
    EXPECT_EQ(first.substr(19), " WARN | kept");
    EXPECT_NE(text.find(" FATAL | last\n"), std::string::npos);

    // The level value is the index into this table, so the order here must follow the numbering of
    // the levels. A value past the last one gives an empty name.
    const char* names[] = { "DEBUG", "INFO", "TOV", "EX", "WARN", "ERROR", "FATAL" };
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(tov::Logger::levelName(level), names[level]);
    EXPECT_EQ(tov::Logger::levelName(7), "");
}

} // namespace
