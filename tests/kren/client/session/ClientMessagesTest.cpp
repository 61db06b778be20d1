// Game-server messages in the client: the session reply on the socket thread, the turn marks cleared
// before a command is queued, the restore flag, the named messages, the error codes and the voices.

#include "../../support/ClientFixture.h"

#include "kren/client/session/Client.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/TovLoginEvent.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Client;
using krentest::line;

// Starts each test at a full table with the local player on A0. The harness is declared last but
// is already built when the constructor body runs, so the body can feed lines through it.
struct Table {
    Table()
    {
        harness.enterSight();
        // Own seat A0; four seated players with their users.
        feed("0 seat A0 gameid=G-1");
        for (const char* text :
            { "0 player A0 me userid=10 type=user", "0 player B0 two userid=20 type=member",
                "0 player C0 three userid=30 type=pro", "0 player D0 four userid=40 type=user" }) {
            feed(text);
        }
    }
    // As the socket thread does, then one frame.
    void feed(const std::string& text)
    {
        // The command needs a name of its own because onCommand() takes it by reference.
        tov::Command command = line(text);
        harness.client->onCommand(command);
        harness.client->update();
    }
    // Puts a user with a chosen online state into the client. The returned pointer is the object
    // the client goes on changing, so a test can read the effect of a message from it.
    std::shared_ptr<kren::client::UserInfo> knownUser(uint32_t id, bool online)
    {
        auto user = std::make_shared<kren::client::UserInfo>(id);
        user->setStatus(kren::client::UserInfo::kOnline, online);
        harness.client->storeUserInfo(user, { 1, 0, 0 });
        return user;
    }
    krentest::ClientHarness harness;
};

TEST(ClientMessages, SeatPlayersCarryTheirUserAndAreAskedForOnce)
{
    Table table;
    auto& client = *table.harness.client;
    ASSERT_TRUE(client.findPlayer("B0"));
    EXPECT_EQ(client.findPlayer("B0")->getUserId(), 20u);
    EXPECT_EQ(client.findPlayer("B0")->getAccountKind(), "member");
    EXPECT_EQ(client.getLocalPlayer(), client.findPlayer("A0"));
    const auto calls = table.harness.context->web->taken();
    // Seating a player whose record the client lacks leads to a request for it; user 40 is the
    // last one seated.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "getUserInfo 40"), calls.end());
    std::set<uint32_t> watched;
    client.collectWatchedUserIds(watched);
    // Seated users are also among those the client watches, here the one on C0.
    EXPECT_TRUE(watched.count(30));
}

TEST(ClientMessages, BeginSessionAfterADropResendsNothingLocallyButRestoresAndTellsTheScene)
{
    Table table;
    auto& client = *table.harness.client;
    // After these two lines one offer is accepted and another is still pending. The session reply
    // must empty the first list and leave the second as it is.
    table.feed("0 _ex_ offer +42 300");
    table.feed("0 _ex_ offer -42 invite=K9");
    ASSERT_EQ(client.getAcceptedOffers().size(), 1u);
    // This flag is what tells the reply after a drop from a first login, and the reply takes it
    // away again.
    client.setFlags(Client::kReconnecting);
    tov::Command reply = line("0 _ex_ beginsessionok reconnectgame=true");
    // There is no update() between this call and the checks on flags, offers and scene, which
    // shows that the reply takes effect at once on the calling thread.
    client.onCommand(reply);
    EXPECT_TRUE(client.hasFlag(Client::kRestoringGame));
    EXPECT_TRUE(client.hasFlag(Client::kLoggedIn));
    EXPECT_FALSE(client.hasFlag(Client::kReconnecting));
    EXPECT_TRUE(client.getAcceptedOffers().empty());
    EXPECT_EQ(client.getPendingOffers().size(), 1u);
    EXPECT_EQ(table.harness.sight->reconnected.load(), 1);
    EXPECT_TRUE(table.harness.sight->lastReconnectGame.load());
    // Not queued as a command.
    EXPECT_TRUE(client.incoming().empty());
    // The login event is looked for after a frame, unlike the direct notice to the scene above.
    client.update();
    EXPECT_EQ(table.harness.context->front().count<kren::event::TovLoginEvent>(), 1);
}

TEST(ClientMessages, FirstBeginSessionTellsNoScene)
{
    Table table;
    auto& client = *table.harness.client;
    // There is neither the reconnecting flag nor a reconnectgame value here, so the scene is not
    // called and the login event must say it is not a reconnect.
    tov::Command reply = line("0 _ex_ beginsessionok");
    client.onCommand(reply);
    EXPECT_EQ(table.harness.sight->reconnected.load(), 0);
    EXPECT_FALSE(client.hasFlag(Client::kRestoringGame));
    client.update();
    // The event list has its own mutex, which is held for the whole walk because the loop reads
    // the events in place.
    std::lock_guard lock(table.harness.context->front().mutex);
    bool sawFirstLogin = false;
    for (const auto& event : table.harness.context->front().events) {
        if (const auto* login = dynamic_cast<const kren::event::TovLoginEvent*>(event.get())) {
            sawFirstLogin = !login->reconnect;
        }
    }
    EXPECT_TRUE(sawFirstLogin);
}

TEST(ClientMessages, AgariClearsEveryTurnMarkBeforeItIsQueued)
{
    Table table;
    auto& client = *table.harness.client;
    // One mark is set through the client for the own seat and one directly on another player, so
    // clearing just the local mark would not pass.
    client.markLocalPlayerActive();
    client.findPlayer("C0")->setTurnMark(true);
    tov::Command agari = line("0 agari A0");
    // Without an update() the command is still waiting in the queue, as its size of 1 shows, while
    // the marks are already gone. A button for a turn that has ended is therefore not left active
    // until the next frame.
    client.onCommand(agari);
    EXPECT_EQ(client.incoming().size(), 1u);
    for (const char* seat : { "A0", "B0", "C0", "D0" }) {
        EXPECT_FALSE(client.findPlayer(seat)->hasTurnMark()) << seat;
    }
}

TEST(ClientMessages, NumberedCommandsSetAndClearTheRestoreFlag)
{
    Table table;
    auto& client = *table.harness.client;
    // A numbered command carrying reconnect=1 is part of a replay and sets the flag. The next
    // numbered one without it, number 6, ends the replay.
    table.feed("5 dora 3p reconnect=1");
    EXPECT_TRUE(client.hasFlag(Client::kRestoringGame));
    EXPECT_EQ(client.getLastCommandNumber(), 5);
    table.feed("6 dora 4p");
    EXPECT_FALSE(client.hasFlag(Client::kRestoringGame));
    table.feed("7 dora 5p reconnect=1");
    // The replay can also end by this message, without another numbered command having to follow.
    table.feed("0 _ex_ restorefinish");
    EXPECT_FALSE(client.hasFlag(Client::kRestoringGame));
}

TEST(ClientMessages, BattleStatusSetsAndClearsTheAbortFlag)
{
    Table table;
    auto& client = *table.harness.client;
    // The word is found behind another one, so its position is not fixed. A status without it
    // takes the permission away instead of leaving the old state.
    table.feed("0 _ex_ battlestatus other canabort");
    EXPECT_TRUE(client.hasFlag(Client::kAbortAllowed));
    table.feed("0 _ex_ battlestatus");
    EXPECT_FALSE(client.hasFlag(Client::kAbortAllowed));
}

TEST(ClientMessages, DisconnectAndReconnectOfASeatChangeItsUserOnline)
{
    Table table;
    auto& client = *table.harness.client;
    // Of the four seated players, this is the one whose record the test stores, so B0 is the seat
    // whose connection changes can reach a user.
    const auto user = table.knownUser(20, true);
    table.feed("0 _ex_ disconnect B0");
    EXPECT_TRUE(client.findPlayer("B0")->isDisconnected());
    EXPECT_FALSE(user->hasStatus(kren::client::UserInfo::kOnline));
    table.feed("0 _ex_ reconnect B0");
    EXPECT_FALSE(client.findPlayer("B0")->isDisconnected());
    EXPECT_TRUE(user->hasStatus(kren::client::UserInfo::kOnline));
    // A seat of nobody, and an unknown seat, change nothing.
    table.feed("0 _ex_ disconnect C0");
    EXPECT_TRUE(client.findPlayer("C0")->isDisconnected());
    table.feed("0 _ex_ disconnect Z9");
    // Both events come from B0, one for going offline and one for returning. C0 changes its seat
    // mark without an event, and Z9 does nothing.
    EXPECT_EQ(table.harness.context->front().count<kren::event::OnlineUserEvent>(), 2);
}

TEST(ClientMessages, ErrorCodesActAsTheirKindAndAlwaysReport)
{
    struct Case {
        const char* line;
        int cancels;
        bool closedForGood;
        bool clearsSession;
        int errorEvents;
    };
    // Code 3 is reported and has no further effect, while 0 and 7 also cancel in the scene. 1, 2
    // and 5 close the connection for good, and of these 1 alone also clears the web session. Text
    // that is no number must not be read as code 0, which would cancel.
    const Case cases[] = {
        { "0 error 3", 0, false, false, 1 },
        { "0 error 0", 1, false, false, 1 },
        { "0 error 7", 1, false, false, 1 },
        { "0 error 1", 0, true, true, 1 },
        { "0 error 2", 0, true, false, 1 },
        { "0 error 5", 0, true, false, 1 },
        // No number: nothing happens and the program goes on.
        { "0 error abc", 0, false, false, 0 },
        { "0 error", 0, false, false, 0 },
    };
    for (const Case& c : cases) {
        Table table;
        auto& client = *table.harness.client;
        table.harness.context->web->taken();
        table.feed(c.line);
        client.update();
        EXPECT_EQ(table.harness.sight->cancels, c.cancels) << c.line;
        EXPECT_EQ(client.hasFlag(Client::kClosedByClient), c.closedForGood) << c.line;
        const auto calls = table.harness.context->web->taken();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "clearSession") == 1, c.clearsSession) << c.line;
        EXPECT_EQ(table.harness.context->front().count<kren::event::ErrorEvent>(), c.errorEvents) << c.line;
    }
}

TEST(ClientMessages, ErrorEventCarriesTheServerKindAndTheCode)
{
    Table table;
    table.feed("0 error 3");
    table.harness.client->update();
    std::lock_guard lock(table.harness.context->front().mutex);
    for (const auto& event : table.harness.context->front().events) {
        if (const auto* error = dynamic_cast<const kren::event::ErrorEvent*>(event.get())) {
            EXPECT_EQ(error->kind, 1);
            EXPECT_EQ(error->code, 0);
            // The number sent by the server travels as the detail, while the event's own code
            // stays 0.
            EXPECT_EQ(error->detail, 3);
        }
    }
}

TEST(ClientMessages, VoicesPlayFromTheTableOrAConfinedFile)
{
    Table table;
    auto& client = *table.harness.client;
    // The clip handed to the client is a pointer and a size, so the bytes must outlive the
    // callback; static storage sees to that.
    static const uint8_t clip[] = { 1, 2, 3 };
    std::vector<std::pair<int, int>> asked;
    // Each question to the table is noted, which lets the test tell a request refused beforehand
    // from one that was looked up and not played.
    client.setVoiceTable([&](int32_t dirno, int32_t kind) -> std::optional<Client::VoiceClip> {
        asked.emplace_back(dirno, kind);
        return Client::VoiceClip { clip, sizeof clip };
    });
    // Both outputs write to one list, so a voice played twice or through the wrong output would
    // show up.
    std::vector<std::string> played;
    client.setVoiceOutput(
        [&](const uint8_t*, size_t size) { played.push_back("data " + std::to_string(size)); },
        [&](const std::string& path) { played.push_back("file " + path); });

    // The line has a path as well as valid numbers. The path wins and the table is not asked.
    table.feed("0 _ex_ voice B0 path=voice/a.ogg dirno=1 type=2");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rfind("file ", 0), 0u);
    EXPECT_NE(played[0].find("resource/voice/a.ogg"), std::string::npos);
    EXPECT_TRUE(asked.empty());

    played.clear();
    // These lines lack one of the two numbers, give one that is negative, too large or no number,
    // name a path outside the resource folder, or name an unknown seat. Each is dropped before the
    // table or an output is reached.
    for (const char* text :
        { "0 _ex_ voice B0 dirno=1", "0 _ex_ voice B0 type=2", "0 _ex_ voice B0 dirno=-1 type=2",
            "0 _ex_ voice B0 dirno=99999 type=2", "0 _ex_ voice B0 dirno=x type=2",
            "0 _ex_ voice B0 path=../../etc/passwd", "0 _ex_ voice B0 path=/etc/passwd",
            "0 _ex_ voice B0 path=voice/..\\..\\x", "0 _ex_ voice Z9 dirno=1 type=2" }) {
        table.feed(text);
    }
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(asked.empty());

    // The same seat with both numbers in range shows that the refusals above came from the values.
    table.feed("0 _ex_ voice B0 dirno=1 type=2");
    EXPECT_EQ(played, (std::vector<std::string> { "data 3" }));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>> { { 1, 2 } }));

    // The result voice is stored with the player under its confined path, to be read from there
    // later.
    table.feed("0 _ex_ resultvoice C0 path=voice/r.ogg");
    EXPECT_NE(client.findPlayer("C0")->getResultVoicePath().find("resource/voice/r.ogg"), std::string::npos);
    table.feed("0 _ex_ playerinfo D0 rarity=4");
    EXPECT_EQ(client.findPlayer("D0")->getRarity(), 4);
    // A value that is no number sets the rarity to 0 instead of keeping the earlier 4.
    table.feed("0 _ex_ playerinfo D0 rarity=rare");
    EXPECT_EQ(client.findPlayer("D0")->getRarity(), 0);
}

TEST(ClientMessages, ResourcePathsAreConfined)
{
    struct Case {
        const char* path;
        const char* confined;
    };
    // Backslashes become slashes, and "." and empty parts drop out, so "./voice//c.ogg" turns into
    // "resource/voice/c.ogg". A path that climbs out, starts at the root or has a drive prefix
    // gives an empty string, as does an empty path, so callers have to treat empty as refused.
    const Case cases[] = {
        { "voice/a.ogg", "resource/voice/a.ogg" },
        { "voice\\b.ogg", "resource/voice/b.ogg" },
        { "./voice//c.ogg", "resource/voice/c.ogg" },
        { "../x", "" },
        { "voice/../../x", "" },
        { "/abs", "" },
        { "", "" },
        { "c:evil", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Client::confineResourcePath(c.path), c.confined) << c.path;
    }
}

} // namespace
