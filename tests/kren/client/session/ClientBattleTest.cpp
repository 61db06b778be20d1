// The battle set-up from the "battle" values and the game record: a finished four-player game is
// stored through the settings file and read back by a second store, an aborted one is not.

#include "../../support/ClientFixture.h"

#include "kren/client/records/BattleRecord.h"
#include "kren/client/session/Client.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/GameTimeEvent.h"
#include "kren/platform/wx/Option.h"
#include "kren/server/Config.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Client;
using krentest::line;

// A test context over the settings file of the program instead of settings in memory.
class FileContext : public kren::framework::Context {
public:
    // The settings go through a real file at the given path, so a second Option on that path can
    // show what was written.
    explicit FileContext(const std::string& path)
        : Context(std::make_unique<kren::platform::wx::Option>(path), krentest::ManualClock {}.function())
    {
    }
    std::unique_ptr<kren::sound::SoundPlayer> createSoundPlayer() override { return nullptr; }
    // Builds the client around an unconnected socket and a fake web service. The pointer is kept
    // in the context as well, so a test has to call initialize() before it uses client.
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        // The factory captures a copy of the shared pointer, so the state stays alive with the
        // factory and does not depend on this context.
        auto state = web;
        auto made = std::make_shared<Client>(std::static_pointer_cast<Context>(self()),
            std::make_shared<tov::socket::TcpSocket>(),
            [state](Client&) { return std::make_unique<krentest::FakeWebService>(state); });
        client = made;
        return made;
    }
    std::shared_ptr<krentest::FakeWebService::State> web
        = std::make_shared<krentest::FakeWebService::State>();
    std::shared_ptr<Client> client;
};

// Takes the path of a received line: onCommand() first, then one update() for whatever was queued.
// The effects of a queued command are therefore visible when this returns.
void feed(Client& client, const std::string& text)
{
    tov::Command command = line(text);
    client.onCommand(command);
    client.update();
}

// The seat line goes first, as it makes B0 the local seat and names the game. User 2 is therefore
// the local player, and the results below are read from B0's side.
void seatFourPlayers(Client& client)
{
    feed(client, "0 seat B0 gameid=G-7");
    for (const char* text : { "0 player A0 one userid=1", "0 player B0 me userid=2",
             "0 player C0 three userid=3", "0 player D0 four userid=4" }) {
        feed(client, text);
    }
}

TEST(ClientBattle, FourPlayerGameIsStoredFirstAndKeepsOnlyTheNewestTwo)
{
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "settings.ini").string();
    {
        auto context = std::make_shared<FileContext>(path);
        context->initialize();
        auto& client = *context->client;
        auto sight = std::make_shared<krentest::FakeSight>(context->client);
        client.setCurrentSight(sight);
        // "old-0" is added before "old-1". New records go to the front and two are kept, so the
        // finished game pushes "old-0" out.
        for (int older = 0; older < 2; ++older) {
            auto record = std::make_shared<kren::client::BattleRecord>();
            record->gameId = "old-" + std::to_string(older);
            context->getOption().addBattleRecord(record);
        }
        // The area has to be set before the game starts, as the record is expected to carry it.
        client.setArea(3);
        seatFourPlayers(client);
        // User 4 sits on D0. It starts online so that the disconnect line below has a status to
        // take away.
        const auto dropped = std::make_shared<kren::client::UserInfo>(4);
        dropped->setStatus(kren::client::UserInfo::kOnline, true);
        client.storeUserInfo(dropped, { 1, 0, 0 });
        feed(client, "0 gamestart");
        // The game start opens a pending record. The time line then fills it, and the game end
        // moves it into the settings and leaves none pending.
        ASSERT_TRUE(client.getPendingBattleRecord());
        feed(client, "0 _ex_ gametime 1700000000 1700003600");
        feed(client, "0 _ex_ disconnect D0");
        // B0's 30000 is behind A0's 41000 and ahead of C0 and D0, which makes rank 2 in the stored
        // record.
        feed(client, "0 gameend A0 41000 B0 30000 C0 19000 D0 10000");
        EXPECT_FALSE(client.getPendingBattleRecord());
        EXPECT_FALSE(dropped->hasStatus(kren::client::UserInfo::kOnline));
        // The record lives in memory until this call. The second Option below sees just what the
        // file holds.
        ASSERT_TRUE(context->getOption().save());
        context->finalize();
    }
    kren::platform::wx::Option reread(path);
    reread.load();
    const auto first = reread.getBattleRecord(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameId, "G-7");
    EXPECT_EQ(first->area, 3u);
    EXPECT_EQ(first->playerNum, 4u);
    EXPECT_EQ(first->rank, 2u);
    EXPECT_EQ(first->point.toString(false), "30000");
    EXPECT_EQ(first->startTime, 1700000000);
    EXPECT_EQ(first->endTime, 1700003600);
    ASSERT_TRUE(reread.getBattleRecord(1));
    EXPECT_EQ(reread.getBattleRecord(1)->gameId, "old-1");
    // Index 2 is empty because the list holds two records, the newest at index 0.
    EXPECT_FALSE(reread.getBattleRecord(2));
}

TEST(ClientBattle, AbortedGameStoresNoRecord)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    seatFourPlayers(client);
    feed(client, "0 gamestart");
    // Discarding comes between start and end. The flag stays set, and the full result line that
    // follows must not bring the record back.
    client.discardBattleRecord();
    EXPECT_TRUE(client.hasFlag(Client::kBattleRecordDiscarded));
    feed(client, "0 gameend A0 41000 B0 30000 C0 19000 D0 10000");
    EXPECT_FALSE(harness.context->getOption().getBattleRecord(0));
}

TEST(ClientBattle, GameTimeBeforeTheStartOnlyStoresTheTimes)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    feed(client, "0 _ex_ gametime 10 20");
    client.update();
    EXPECT_EQ(client.getGameTime(), (std::pair<int64_t, int64_t> { 10, 20 }));
    // Times that arrive without a started game are kept in the client and announced, but they do
    // not open a record.
    EXPECT_FALSE(client.getPendingBattleRecord());
    EXPECT_EQ(harness.context->front().count<kren::event::GameTimeEvent>(), 1);
    // Too few values, or no numbers: nothing changes.
    feed(client, "0 _ex_ gametime 30");
    feed(client, "0 _ex_ gametime a b");
    client.update();
    EXPECT_EQ(client.getGameTime(), (std::pair<int64_t, int64_t> { 10, 20 }));
    // The refused lines raise no event either, so a listener is not told of times that did not
    // change.
    EXPECT_EQ(harness.context->front().count<kren::event::GameTimeEvent>(), 1);
}

TEST(ClientBattle, FinishGameAndFinalPointReachTheirReaders)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    seatFourPlayers(client);
    feed(client, "0 _ex_ finishgame 2 3 4 10 20 9 1 1 0 0 7");
    client.update();
    ASSERT_EQ(harness.context->front().count<kren::event::FinishGameEvent>(), 1);
    // The line is read in groups of a seat and two numbers. Z9 is no seat at the table, so its
    // group is passed over without upsetting the rest. C0 has one number instead of two and keeps
    // 0.
    feed(client, "0 _ex_ finalpoint A0 +12 -3 Z9 1 1 C0 5");
    EXPECT_EQ(client.findPlayer("A0")->extraPoints(0).toString(false), "12");
    EXPECT_EQ(client.findPlayer("A0")->extraPoints(1).toString(false), "-3");
    EXPECT_EQ(client.findPlayer("C0")->extraPoints(0).toString(false), "0");
}

TEST(ClientBattle, SetUpInstallsTheRulesAndTheAreaMode)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    auto& option = harness.context->getOption();
    Client::BattleSetup setup;
    setup.area = 3;
    setup.gameKey = "GK";
    setup.mode = 2;
    setup.deskId = "desk-3";
    setup.roundCount = 2;
    // The waits are taken by position: the first, 5, becomes the discard wait and the last, 9, the
    // ready wait.
    setup.waits = { 5, 6, 7, 8, 9 };
    setup.quickGame = true;
    setup.inviteOnly = true;
    client.setupBattle(setup);
    EXPECT_TRUE(client.hasFlag(Client::kBattleSetUp));
    // This set-up, with mode 2 and two rounds, is kept as area mode 1. The client and the settings
    // must agree on it.
    EXPECT_EQ(client.getAreaGameMode(3), 1);
    EXPECT_EQ(option.getAreaGameMode(3), 1);
    EXPECT_EQ(option.selectArea.load(), 3);
    EXPECT_TRUE(client.isPrivateGame());
    EXPECT_EQ(client.getDeskId(), "desk-3");
    EXPECT_EQ(harness.sight->battleSetUps, 1);
    const auto config = client.getConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->roundCount, 2);
    EXPECT_EQ(config->discardWait, 5);
    EXPECT_EQ(config->readyWait, 9);
    // The flags are tested bit by bit, since the rules of the area may set others in the same
    // field.
    EXPECT_TRUE(config->ruleFlags & kren::server::Config::kRuleFlagQuickGame);
    EXPECT_TRUE(config->gameFlags & kren::server::Config::kGameFlagInviteOnly);
    // No milestone achievement: not a normal battle yet.
    EXPECT_FALSE(option.isAlreadyEnterNormalBattle.load());
}

TEST(ClientBattle, NormalBattleNeedsTheMilestoneAndTheNormalPreset)
{
    struct Case {
        int32_t area;
        bool achieved;
        bool normal;
    };
    // Each of the last two rows takes one condition away: the achievement in area 3, then the
    // area's preset with the achievement in place.
    const Case cases[] = { { 3, true, true }, { 3, false, false }, { 0, true, false } };
    for (const Case& c : cases) {
        // A new harness for each case keeps the flag set by the first row out of the settings used
        // by the next.
        krentest::ClientHarness harness;
        if (c.achieved) {
            // The achievement has to be in place before setupBattle(), whose result is checked
            // straight afterwards.
            harness.context->web->achieved = { 2000 };
        }
        Client::BattleSetup setup;
        setup.area = c.area;
        setup.mode = 0;
        harness.client->setupBattle(setup);
        EXPECT_EQ(harness.context->getOption().isAlreadyEnterNormalBattle.load(), c.normal) << c.area;
    }
}

TEST(ClientBattle, RatingBeforeGameKeepsAStoredValueOrTakesTheOwnRating)
{
    // 0.0 stands for no stored rating. 1480.5 is kept although the own rating is 1612, while 0.0
    // is replaced by 1612.
    for (const double stored : { 1480.5, 0.0 }) {
        krentest::ClientHarness harness;
        // The web service's player id matches the user stored below, which is what makes that user
        // the own one.
        harness.context->web->playerId = 10;
        auto own = std::make_shared<kren::client::UserInfo>(10);
        own->total.rating = 1612.0;
        harness.client->storeUserInfo(own, { 1, 0, 0 });
        harness.context->getOption().ratingBeforeGame = stored;
        harness.client->initRatingBeforeGame();
        const double expected = stored == 0.0 ? 1612.0 : stored;
        EXPECT_EQ(harness.client->getRatingBeforeGame(), expected);
        // The value chosen is also written back to the settings, so the next call finds a stored
        // rating and keeps it.
        EXPECT_EQ(harness.context->getOption().ratingBeforeGame.load(), expected);
    }
}

TEST(ClientBattle, LastHandAndNextSeatFollowTheTable)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    seatFourPlayers(client);
    Client::BattleSetup setup;
    setup.area = 1;
    setup.roundCount = 2;
    client.setupBattle(setup);
    struct Case {
        const char* kyokustart;
        bool allLast;
    };
    // The rows differ in the first two values. With two rounds counted from 0, the last hand is
    // round 1 with D0, the last of the four seats. C0 in round 1 and D0 in round 0 each meet one
    // half of that.
    const Case cases[] = {
        { "0 kyokustart 1 D0 0 0 1z 1z 2z 3z 4z", true },
        { "0 kyokustart 1 C0 0 0 1z 1z 2z 3z 4z", false },
        { "0 kyokustart 0 D0 0 0 1z 1z 2z 3z 4z", false },
    };
    for (const Case& c : cases) {
        feed(client, c.kyokustart);
        EXPECT_EQ(client.isAllLast(), c.allLast) << c.kyokustart;
    }
    // The local seat is B0: it is next while A0 draws.
    feed(client, "0 tsumo A0 69 5s");
    EXPECT_TRUE(client.isLocalNextSeat());
    EXPECT_EQ(client.getTurnPlayer(), client.findPlayer("A0"));
    EXPECT_EQ(client.getWallCount(), 69);
    // After C0 the turn passes to D0, so B0 is no longer next.
    feed(client, "0 tsumo C0 68 6s");
    EXPECT_FALSE(client.isLocalNextSeat());
}

TEST(ClientBattle, ResetRankingsDropsTheSeats)
{
    krentest::ClientHarness harness;
    seatFourPlayers(*harness.client);
    harness.client->resetRankings();
    EXPECT_EQ(harness.client->playerCount(), 0);
}

TEST(ClientBattle, ResetRankingsDropsTheSeatsAndTheRatingRankingsOnly)
{
    krentest::ClientHarness harness;
    harness.enterSight();
    auto& client = *harness.client;
    seatFourPlayers(client);
    ASSERT_EQ(client.playerCount(), 4);
    auto& rankings = client.getRankingStore();
    // All four are stored for area 2. Type 3 and the rating type are also found under area 7
    // below, so they are not tied to the area they were stored with.
    for (const int32_t type : { 0, 1, 3, kren::client::RankingStore::kRatingType }) {
        rankings.store(std::make_shared<kren::client::Ranking>(2, type));
    }
    // A rating ranking holds for every area.
    ASSERT_TRUE(rankings.has(7, kren::client::RankingStore::kRatingType));
    client.resetRankings();
    EXPECT_EQ(client.playerCount(), 0);
    for (const int32_t area : { 2, 7 }) {
        EXPECT_FALSE(rankings.has(area, kren::client::RankingStore::kRatingType)) << area;
        EXPECT_TRUE(rankings.has(area, 3)) << area;
    }
    // Types 0 and 1 are asked for under area 2, where they were stored, to show that the reset
    // leaves them alone.
    EXPECT_TRUE(rankings.has(2, 0));
    EXPECT_TRUE(rankings.has(2, 1));
}

TEST(ClientBattle, ShutdownAfterAGameLetsEverySeatGoQuietly)
{
    // Capturing starts before the harness exists and is read after its scope has closed, so
    // messages written while the client and its table are destroyed are included.
    testing::internal::CaptureStderr();
    {
        krentest::ClientHarness harness;
        harness.enterSight();
        auto& client = *harness.client;
        seatFourPlayers(client);
        ASSERT_EQ(client.playerCount(), 4);
        // Makes sure a game is really in progress, as otherwise the shutdown would have nothing to
        // clear and the log check would prove nothing.
        ASSERT_EQ(client.getLocalPlayer()->gameId(), "G-7");
        client.shutdown();
        // The harness lets the context, the client and its table go here.
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("clearGame() failed"), std::string::npos) << log;
}

} // namespace
