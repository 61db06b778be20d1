// The game-server client without a connection: named-message building,
// reply numbering after the pending prompt (seen through the sending hook),
// the own seat's cache keys, the player-info hook, the session switches and
// the picture upload's flag.

#include "kren/server/Client.h"
#include "kren/server/BinaryServer.h"
#include "kren/server/ExCommand.h"
#include "kren/server/socket/SecureSocket.h"

#include <gtest/gtest.h>

namespace {

using kren::server::makeExCommand;
using kren::server::socket::SecureSocket;
using tov::Command;

// A four-letter tag followed by three numbers, each padded on the left with underscores; the key's
// value(0) to value(2) return these numbers.
const char kImageKey[] = "IMGS__________1_________22________333";

// Records what the client hands to its hooks instead of acting on it, which lets the tests run
// without a connection. The inherited constructors accept a secure socket as well as a plain one.
class TestClient : public kren::server::Client {
public:
    using Client::Client;

    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return binaryServer; }
    // Keeps a copy of each outgoing command as it reaches the hook, with its reply number already
    // set.
    void prepareCommand(Command& command) override { prepared.push_back(command); }
    // Argument 0 is the message name and argument 1 the seat, so for "playerinfo A0 rare" the
    // stored text is "rare".
    void onPlayerInfo(const std::shared_ptr<tov::mj::Player>& player, const Command& command) override
    {
        infos.emplace_back(player, command.getArg(2));
    }

    // Null until a test sets it, which is how the upload test gets a client without a binary
    // server.
    std::shared_ptr<kren::server::BinaryServer> binaryServer;
    std::vector<Command> prepared;
    std::vector<std::pair<std::shared_ptr<tov::mj::Player>, std::string>> infos;
};

std::shared_ptr<TestClient> makeClient()
{
    return std::make_shared<TestClient>(std::make_shared<SecureSocket>());
}

// The leading number of the line becomes number() and the next word selects the command.
Command parsed(const char* line)
{
    Command command;
    command.parse(line);
    return command;
}

TEST(ServerClient, NamedMessagesAreUnnumberedExCommands)
{
    const Command command = makeExCommand("voice");
    EXPECT_EQ(command.id(), 39);
    EXPECT_EQ(command.number(), 0);
    EXPECT_EQ(command.toString(true), "0 _ex_ voice");
}

// isExCommand needs both the _ex_ command and the exact name, so a "hello" carrying the name and a
// name in other case are refused. hasFlag looks only at the parameter, whatever the message is
// called, and accepts just the lower-case value "true".
TEST(ServerClient, NamedMessagesAndFlags)
{
    const struct {
        const char* line;
        bool named;
        bool reconnect;
    } cases[] = {
        { "0 _ex_ beginsessionok reconnectgame=true", true, true },
        { "0 _ex_ beginsessionok reconnectgame=false", true, false },
        { "0 _ex_ beginsessionok reconnectgame=TRUE", true, false },
        { "0 _ex_ beginsessionok", true, false },
        { "0 _ex_ reconnectgame=true", false, true },
        { "0 hello beginsessionok", false, false },
        { "0 _ex_ BeginSessionOk", false, false },
    };
    for (const auto& c : cases) {
        const Command command = parsed(c.line);
        EXPECT_EQ(kren::server::isExCommand(command, "beginsessionok"), c.named) << c.line;
        EXPECT_EQ(kren::server::hasFlag(command, "reconnectgame"), c.reconnect) << c.line;
    }
}

// A reply takes the number of the latest numbered prompt. The first reply goes out before any
// prompt and gets 0; the prompt 12 then covers three replies, because neither the unnumbered
// "dora" nor the named message with number 30 replaces it, and 15 takes over for the last one.
TEST(ServerClient, RepliesCarryThePendingPromptsNumber)
{
    auto client = makeClient();
    EXPECT_EQ(client->pendingPrompt().id(), tov::kCmdNull);
    client->sendCommand(Command(tov::kCmdNo));
    Command prompt = parsed("12 sutehai? 1m");
    client->onCommand(prompt);
    client->sendCommand(Command(tov::kCmdSutehai));
    Command unnumbered = parsed("0 dora 3p");
    client->onCommand(unnumbered);
    client->sendCommand(Command(tov::kCmdTsumogiri));
    // A named message never becomes the prompt.
    Command named = parsed("30 _ex_ battlestatus canabort");
    client->onCommand(named);
    client->sendCommand(Command(tov::kCmdNo));
    Command next = parsed("15 naki? no");
    client->onCommand(next);
    client->sendCommand(Command(tov::kCmdNo));

    std::vector<int> numbers;
    for (const Command& sent : client->prepared)
        numbers.push_back(sent.number());
    EXPECT_EQ(numbers, (std::vector<int> { 0, 12, 12, 12, 15 }));
    EXPECT_EQ(client->pendingPrompt().toString(false), "15 naki? no");
}

TEST(ServerClient, OwnSeatsCacheKeys)
{
    auto client = makeClient();
    // The seat line has to come first: it tells the client which later player line is its own.
    Command seat = parsed("0 seat B0");
    client->onCommand(seat);

    Command other = parsed("0 player A0 someone");
    other.set("imagekey", kImageKey);
    client->onCommand(other);
    // A default-made key stands for none; the key announced for seat A0 must not be taken over.
    EXPECT_EQ(client->imageKey(), bincache::Key());

    Command own = parsed("0 player B0 me");
    own.set("imagekey", kImageKey);
    own.set("voicekey", "VOIC__________4_________55________666");
    client->onCommand(own);
    EXPECT_EQ(client->imageKey(), bincache::Key(kImageKey));
    // Guards the line above, which would also hold if the text failed to parse and both keys were
    // empty.
    EXPECT_NE(client->imageKey(), bincache::Key());
    const bincache::Key voice = client->voiceKey();
    EXPECT_EQ(voice.value(0), 4u);
    EXPECT_EQ(client->resultVoiceKey(), bincache::Key());

    // A later announcement without "voicekey" keeps the voice key.
    Command again = parsed("0 player B0 me");
    again.set("resultvoicekey", "RSLT__________7_________88________999");
    client->onCommand(again);
    EXPECT_EQ(client->voiceKey(), voice);
    EXPECT_EQ(client->resultVoiceKey().value(2), 999u);
    ASSERT_TRUE(client->ownPlayer());
    EXPECT_EQ(client->ownPlayer()->name(), "me");
}

// Only the first of the five lines gets through. Seat C0 has no player, two lines lack their
// arguments, and "zz" names no seat.
TEST(ServerClient, PlayerInfoReachesTheHookOnlyForASeatedPlayer)
{
    auto client = makeClient();
    Command player = parsed("0 player A0 first");
    client->onCommand(player);
    for (const char* line : { "0 _ex_ playerinfo A0 rare", "0 _ex_ playerinfo C0 nobody", "0 _ex_ playerinfo",
             "0 _ex_", "0 _ex_ playerinfo zz x" }) {
        Command command = parsed(line);
        client->onCommand(command);
    }
    ASSERT_EQ(client->infos.size(), 1u);
    // The hook receives the client's own player object for seat A0, not a copy.
    EXPECT_EQ(client->infos[0].first, client->player(0));
    EXPECT_EQ(client->infos[0].second, "rare");
}

// Each handler returns whether the message was its own and changes state only then. That is why
// the refused messages come first, with a check that the socket is not yet secure and the
// heartbeat not yet on.
TEST(ServerClient, SessionSwitches)
{
    auto socket = std::make_shared<SecureSocket>();
    auto client = std::make_shared<TestClient>(socket);
    EXPECT_FALSE(client->onLoginOk(parsed("0 _ex_ beginsessionok")));
    EXPECT_FALSE(client->onLoginOk(parsed("0 hello loginok")));
    EXPECT_FALSE(socket->isSecure());
    EXPECT_TRUE(client->onLoginOk(parsed("0 _ex_ loginok")));
    EXPECT_TRUE(socket->isSecure());

    EXPECT_FALSE(client->onBeginSessionOk(parsed("0 _ex_ loginok")));
    EXPECT_FALSE(client->heartbeatEnabled());
    // The heartbeat starts whatever the reconnect flag says; here it is false.
    EXPECT_TRUE(client->onBeginSessionOk(parsed("0 _ex_ beginsessionok reconnectgame=false")));
    EXPECT_TRUE(client->heartbeatEnabled());

    // "loginok" over a socket that cannot encrypt is not handled.
    auto plain = std::make_shared<TestClient>(std::make_shared<tov::socket::TcpSocket>());
    EXPECT_FALSE(plain->onLoginOk(parsed("0 _ex_ loginok")));
}

TEST(ServerClient, PictureUploadFlag)
{
    auto client = makeClient();
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(100, 7);
    // No binary server: nothing to upload, still a success.
    EXPECT_TRUE(client->storeBinary(bytes, { 1, 2 }, 3));
    EXPECT_FALSE(client->isUploadInFlight());
    // A server that is not running refuses at once; its completion clears the flag.
    client->binaryServer = std::make_shared<kren::server::BinaryServer>("127.0.0.1", 1);
    // The result is true even though the server refuses, and the completion has already run when
    // the call returns, so the flag can be checked directly.
    EXPECT_TRUE(client->storeBinary(bytes, { 1, 2 }, 3));
    EXPECT_FALSE(client->isUploadInFlight());
    // An empty picture is never uploaded.
    EXPECT_FALSE(client->storeBinary(std::make_shared<std::vector<std::uint8_t>>(), { 1, 2 }, 3));
    EXPECT_FALSE(client->storeBinary(nullptr, { 1, 2 }, 3));
}

} // namespace
