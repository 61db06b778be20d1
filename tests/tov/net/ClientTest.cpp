// The client against the scripted game server over loopback TCP: a whole hand
// replayed line by line, with the answers the client sends checked by the peer,
// and peers that close mid-line, send garbage or stall.

#include "tov/client/Client.h"

#include "tov/Logger.h"
#include "tov/mj/Config.h"
#include "tov/mj/Tile.h"

#include "ScriptedPeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tov::Command;
using tov::client::Client;
using tov::mj::parseTile;

// Joins each list into one string so the offers can be compared in the script's own notation: a
// pon offer of two 1p tiles becomes "1p1p". No lists give an empty vector.
std::vector<std::string> texts(const tov::mj::TilesList& lists)
{
    std::vector<std::string> out;
    for (const auto& tiles : lists)
        out.push_back(tiles.toString());
    return out;
}

// Answers prompts the way a simple player would: wins when it may, declares
// riichi with the first tile the server allows, otherwise passes or discards
// the default tile. Everything here runs on the socket thread; the test reads
// the records only after `close` has ended the run.
class ReplayClient : public Client {
public:
    using Client::Client;

    void onCommand(Command& command) override
    {
        // The base class goes first, because the answers below read what it takes from the
        // command: the riichi candidates, the drawn tile and the points.
        Client::onCommand(command);
        switch (command.id()) {
        case tov::kCmdNakiPrompt:
            // Passing the prompt along gives the answer the prompt's number, so "6 naki? 4p ron
            // no" is answered by "6 ron". Chi, pon and kan offers are declined.
            send(Command(command.hasNameArg(tov::kCmdRon) ? tov::kCmdRon : tov::kCmdNo), command);
            break;
        case tov::kCmdSutehaiPrompt:
            answerDiscard(command);
            break;
        case tov::kCmdKyokuEnd:
            // Captured at kyokuend, before gameend brings its own figures, so the value comes from
            // the richi and point lines: 25000 - 1000 + 10000 = 34000.
            if (ownPlayer())
                ownPointsAtHandEnd = ownPlayer()->points().toString();
            break;
        default:
            break;
        }
    }
    void onGameEnd(const Seats& order) override
    {
        endOrder = order;
        Client::onGameEnd(order);
    }
    void onClose() override { closed = true; }

    std::string ownPointsAtHandEnd;
    Seats endOrder;
    // Atomic because the test thread polls it while the socket thread is still running.
    std::atomic<bool> closed { false };

private:
    void answerDiscard(const Command& prompt)
    {
        const auto own = ownPlayer();
        if (!own)
            return;
        // The 0 is only a placeholder; send() at the end takes the number from the prompt, which
        // is why the script expects "3 sutehai".
        Command answer(tov::kCmdSutehai, 0);
        if (!riichiCandidates().empty()) {
            const tov::mj::Tile* tile = riichiCandidates()[0][0];
            answer.addArg(tile->c_str());
            // Tiles are compared by pointer, which relies on equal tiles sharing one object, as
            // the checks against parseTile do. In the whole hand the offered 9s is also the drawn
            // tile, so the answer carries both tsumogiri and richi.
            if (tile == own->drawnTile())
                answer.addNameArg(tov::kCmdTsumogiri);
            answer.addNameArg(tov::kCmdRichi);
        } else {
            const tov::mj::DiscardRecord choice = own->defaultDiscard();
            // Without a default tile there is nothing to discard and the prompt stays unanswered.
            if (!choice.tile)
                return;
            answer.addArg(choice.tile->c_str());
            if (choice.flags & tov::mj::DiscardRecord::kTsumogiri)
                answer.addNameArg(tov::kCmdTsumogiri);
        }
        send(answer, prompt);
    }
};

struct Harness {
    qvtest::ScriptedPeer peer;
    std::shared_ptr<ReplayClient> client
        = std::make_shared<ReplayClient>(std::make_shared<tov::socket::TcpSocket>());

    explicit Harness(const std::string& script)
        : peer(script)
    {
    }
    // Ends the socket thread while the peer and the client both still exist; the members are
    // destroyed only after this body, the client before the peer.
    ~Harness() { client->close(); }

    // Port 0 counts as a peer that is not listening, so the test fails here without trying to
    // connect.
    bool connect() { return peer.port() != 0 && client->connect("127.0.0.1", peer.port()); }
    // The peer held every expectation and the loop ended by itself.
    void expectPeerPassedAndClosed()
    {
        EXPECT_TRUE(peer.finished()) << peer.errors();
        // The peer can be done before the socket thread has noticed the end of the stream, so the
        // flag is polled instead of read once.
        EXPECT_TRUE(qvtest::waitFor([&] { return client->closed.load(); }));
    }
};

// The number after send or expect is the command number, and an answer must repeat that of its
// prompt. Seats A0 to D0 are players 0 to 3, and the client sits at B0. The number in each tsumo
// line is the wall count, which runs from 69 down to 65.
const char* const kWholeHand = R"(
send 1 hello
expect 1 hello name=guest tov=0.2
send 0 seat gameid=g42 B0
send 0 player A0 alice
send 0 player B0 guest
send 0 player C0 carol
send 0 player D0 dave
send 0 gamestart
send 0 kyokustart 0 A0 1 2000 1z 1z 2z 3z 4z
send 0 point A0 =25000
send 0 point B0 =25000
send 0 point C0 =25000
send 0 point D0 =25000
send 0 haipai A0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 0 haipai B0 1m2m3m4m5M6m7m8m9m1p1p2p3p
send 0 haipai C0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 0 haipai D0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 0 dora 3s 2s
send 0 tsumo A0 69
send 0 sutehai A0 1p
send 2 naki? 1p chi pon no
expect 2 no
send 0 tsumo B0 68 9s
send 3 sutehai? richi=9s
expect 3 sutehai 9s tsumogiri richi
send 0 sutehai B0 9s tsumogiri richi
send 0 richi B0 -1000
send 0 tsumo C0 67
send 0 sutehai C0 5p
send 0 tsumo D0 66
send 0 sutehai D0 7z
send 0 open C0 (7z7z) 7z
send 0 sutehai C0 1s
send 0 tsumo D0 65
send 0 sutehai D0 4p tsumogiri
send 6 naki? 4p ron no
expect 6 ron
send 0 open B0 1m2m3m4m5M6m7m8m9m1p1p2p3p
send 0 agari B0 D0 4p
send 0 uradora 5s 4s
send 0 point B0 +10000
send 0 point D0 -8000
send 0 kyokuend
send 0 gameend B0 34000 A0 25000 C0 24000 D0 17000
close
)";

TEST(Client, ReplaysAWholeHandAndNumbersItsAnswers)
{
    Harness h(kWholeHand);
    auto rules = std::make_shared<tov::mj::Config>();
    rules->setRedFives(1, 5);
    h.client->setRules(rules);
    // The name has to be set before connecting, since the peer's first line is the hello whose
    // answer must contain it.
    h.client->setName("guest");
    ASSERT_TRUE(h.connect());
    h.expectPeerPassedAndClosed();
    EXPECT_EQ(h.client->clientState(), Client::kStateEnded);
    // Closing takes the state from ended back to initial but keeps the game data, which all the
    // checks below read. It also ends the socket thread, so its plain fields may be read from here
    // on.
    h.client->close();
    EXPECT_EQ(h.client->clientState(), Client::kStateInitial);

    const Client& game = *h.client;
    EXPECT_EQ(game.ownSeat(), 1);
    EXPECT_EQ(game.gameId(), "g42");
    ASSERT_EQ(game.playerCount(), 4);
    EXPECT_EQ(game.player(2)->name(), "carol");
    EXPECT_EQ(game.honba(), 1);
    // Still the amount from kyokustart: the 1000 that B0 pays for riichi shows in B0's points, not
    // here.
    EXPECT_EQ(game.deposit().toString(), "2000");
    EXPECT_EQ(game.wallCount(), 65);
    EXPECT_EQ(game.dora().toString(), "3s5s"); // argument 0 of "dora" and "uradora"

    // Own seat: riichi declared with the drawn tile, then the winning hand shown.
    const auto own = game.ownPlayer();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isRiichi());
    ASSERT_EQ(own->discards().size(), 1u);
    EXPECT_EQ(own->discards()[0]->tile, parseTile("9s"));
    // The line "9s tsumogiri richi" sets two flag bits, which together make 3; the called bit
    // would raise the value.
    EXPECT_EQ(own->discards()[0]->flags, 3u);
    EXPECT_EQ(own->concealed().toString(), "1m2m3m4m5M6m7m8m9m1p1p2p3p");
    EXPECT_EQ(h.client->ownPointsAtHandEnd, "34000");

    // What the prompts offered stays until the next prompt offers the same answer.
    EXPECT_EQ(texts(game.ponCandidates()), std::vector<std::string> { "1p1p" });
    // A candidate holds only the tiles from the own hand, without the discard being called: 2p3p
    // to take the 1p. The later prompt for 4p offered only ron, so it left the chi and pon lists
    // alone.
    EXPECT_EQ(texts(game.chiCandidates()), std::vector<std::string> { "2p3p" });
    EXPECT_EQ(texts(game.riichiCandidates()), std::vector<std::string> { "9s" });
    EXPECT_TRUE(game.kanCandidates().empty());

    // Another seat's call and discards.
    EXPECT_EQ(game.player(2)->meldCount(), 1);
    const auto& dealt = game.player(3)->discards();
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_NE(dealt[0]->flags & tov::mj::DiscardRecord::kCalled, 0u);
    // An exact comparison, unlike the masked one above: the 4p that B0 won on is not marked as
    // called, while the 7z taken by C0 is.
    EXPECT_EQ(dealt[1]->flags, tov::mj::DiscardRecord::kTsumogiri);

    // Unseen copies: own 1p1p and the first discard leave one 1p; the dora
    // tiles themselves were seen, the indicators were not.
    EXPECT_EQ(game.unseenCount(parseTile("1p")), 1);
    EXPECT_EQ(game.unseenCount(parseTile("3s")), 3);
    EXPECT_EQ(game.unseenCount(parseTile("2s")), 4);
    EXPECT_EQ(game.unseenCount(parseTile("5s")), 3);
    // The red 5M in the own hand counts as a copy of 5m, so 4 - 1 = 3 remain.
    EXPECT_EQ(game.unseenCount(parseTile("5m")), 3);

    // The final result in the order of the pairs.
    ASSERT_EQ(h.client->endOrder.size(), 4u);
    // The gameend line names B0, A0, C0, D0, hence players 1, 0, 2, 3. Ranks count from 0.
    const int order[] = { 1, 0, 2, 3 };
    for (int rank = 0; rank < 4; ++rank) {
        const auto& seat = h.client->endOrder[static_cast<std::size_t>(rank)];
        EXPECT_EQ(seat, game.player(order[rank]));
        EXPECT_EQ(seat->finalRank(), rank);
    }
    EXPECT_EQ(game.player(3)->points().toString(), "17000");
    EXPECT_FALSE(game.isReconnect());
}

// No name is set here, so the answer must leave the argument out entirely. Each hello gets an
// answer under its own number, and reconnect=1 in the second one switches isReconnect() on.
TEST(Client, GreetingWithoutANameIsLoggedAndSent)
{
    Harness h(R"(
send 3 hello
expect 3 hello tov=0.2
send 4 hello reconnect=1
expect 4 hello tov=0.2
close
)");
    std::ostringstream log;
    h.client->setLogger(std::make_shared<tov::Logger>(tov::Logger::kDebug, &log));
    ASSERT_TRUE(h.connect());
    h.expectPeerPassedAndClosed();
    // Ends the socket thread, which writes to the log, before the stream is read.
    h.client->close();
    EXPECT_TRUE(h.client->isReconnect());
    const std::string text = log.str();
    EXPECT_NE(text.find(" DEBUG | 3 hello tov=0.2\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" DEBUG | 4 hello tov=0.2\n"), std::string::npos) << text;
}

// The final hello is the real check: it is answered only if the client got through every line
// before it. The two prompts in between must be answered too. The unreadable richi value yields no
// candidate, so the default discard goes out as the unknown tile xx, and without a ron offer the
// call is declined.
TEST(Client, GarbageAndMalformedCommandsLeaveTheClientAnswering)
{
    Harness h(R"(
raw \x01\x02garbage\xff\r\n
raw \r\n
send 0 seat
send 0 player
send 0 player A0
send 0 kyokustart
send 0 kyokustart a b c d e
send 0 tsumo A0 -5 ??
send 0 open A0 ((((
send 0 open A0 [1m
send 0 haipai A0 zz
send 0 sutehai A0
send 0 sutehai? richi=%00%01 ankan
expect 0 sutehai xx tsumogiri
send 0 naki? chi pon kan
expect 0 no
send 0 point A0 +99999999999999999999
send 0 gameend A0 A0 A0_rank=-7 B0
send 0 dora
send 0 uradora qq
send 0 say
send 4 hello
expect 4 hello tov=0.2
close
)");
    ASSERT_TRUE(h.connect());
    h.expectPeerPassedAndClosed();
    h.client->close();
    // The rank is kept as sent, negative or not. The twenty-digit amount, too large for 64 bits,
    // leaves no trace in the points.
    EXPECT_EQ(h.client->player(0)->finalRank(), -7);
    EXPECT_EQ(h.client->player(0)->points().toString(), "0");
    EXPECT_TRUE(h.client->dora().empty());
}

TEST(Client, PeerClosingMidLineAppliesOnlyTheWholeLines)
{
    Harness h(R"(
send 0 seat A0
send 0 player A0 alice
raw 0 player B0 bo
close
)");
    ASSERT_TRUE(h.connect());
    h.expectPeerPassedAndClosed();
    h.client->close();
    // The raw line for B0 never received its line end, so only A0 is seated and player 1 stays
    // null.
    EXPECT_EQ(h.client->playerCount(), 1);
    EXPECT_EQ(h.client->player(1), nullptr);
}

TEST(Client, StalledLineClosesTheConnection)
{
    Harness h(R"(
send 0 seat A0
raw 0 player A0 al
mark
expect-close 5000
since-mark 200 4000
)");
    auto timing = tov::thread::SocketThread::Timing {};
    // Limits how long a started line may take to complete. The script accepts 200 ms as the lower
    // bound, below this 300, because the client's clock may start before the peer sets its mark.
    timing.receiveTimeoutPerCommandMs = 300;
    h.client->setTiming(timing);
    ASSERT_TRUE(h.connect());
    h.expectPeerPassedAndClosed();
    // Checked before the owner calls close(), so it was the time-out that ended the connection.
    EXPECT_FALSE(h.client->isConnected());
    h.client->close();
    EXPECT_EQ(h.client->playerCount(), 0);
}

TEST(Client, CloseEndsASilentConnection)
{
    Harness h(R"(
send 0 seat A0
send 0 player A0 alice
expect-close 5000
)");
    ASSERT_TRUE(h.connect());
    // Waits until the peer's lines have been applied, so that close() meets a connection that is
    // established and idle.
    ASSERT_TRUE(qvtest::waitFor([&] { return h.client->clientState() == Client::kStateSeated; }));
    h.client->close();
    EXPECT_EQ(h.client->clientState(), Client::kStateInitial);
    EXPECT_FALSE(h.client->isConnected());
    // Read without polling: onClose has already run by the time close() returns.
    EXPECT_TRUE(h.client->closed);
    EXPECT_TRUE(h.peer.finished()) << h.peer.errors();
    EXPECT_FALSE(h.client->post(Command(tov::kCmdNo))); // dropped once closed
}

TEST(Client, ConnectNeedsASharedOwnerAndAListeningServer)
{
    // No shared_ptr owns this stack object, so connect() cannot obtain a shared reference to it
    // and throws.
    Client unowned(std::make_shared<tov::socket::TcpSocket>());
    EXPECT_THROW(unowned.connect("127.0.0.1", 1), std::bad_weak_ptr);

    // A port that was free a moment ago: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays zero, so bind picks a free one. getsockname then reads it back in network
    // byte order, hence the ntohs below.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    auto client = std::make_shared<ReplayClient>(std::make_shared<tov::socket::TcpSocket>());
    EXPECT_FALSE(client->connect("127.0.0.1", ntohs(address.sin_port)));
    EXPECT_FALSE(client->closed); // the thread never started
}

} // namespace
