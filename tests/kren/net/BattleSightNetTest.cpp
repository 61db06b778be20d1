// The battle sight over the real client and its secure connection, against the strict game-server
// peer: the player logs in, the "battle" message makes the table, and the sight answers the prompts
// of one hand by its own paths (the discard time-out, the no-call toggle after the pass delay, a
// picked-tile discard by the automatic discard, the tenpai time-out). The peer checks each answer's
// number against its prompt and its legality against the hand it dealt, and refuses anything more.

#include "../battle/SightFixture.h"

#include "kren/battle/CountDown.h"
#include "kren/server/socket/SecureSocket.h"

#include "SecurePeer.h"

#include <gtest/gtest.h>

namespace {

using kren::battle::BattleUi;

// The table of seat A0 (player 17, a member); the numbered lines make the sight react.
constexpr const char* kHand = R"(acks reply
timeout 30000
expect-login 17 member pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 0 _ex_ battle 5 G-77 gamemode=0 roundmax=1 sutehaiwait=8 kamichanakiwait=6 tachanakiwait=4 tenpaiwait=7 readywait=9
send 1 seat gameid=G-77 A0
send 2 player A0 me userid=17 type=member
send 3 player B0 bo userid=12 type=user
send 4 player C0 cy userid=13 type=user
send 5 player D0 dee userid=14 type=user
send 7 gamestart
send 8 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z
send 0 haipai A0 1m2m3m4m5m6m7m8m9m1p2p5s5s
send 0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 0 haipai C0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 0 haipai D0 xxxxxxxxxxxxxxxxxxxxxxxxxx
send 9 dora 2z 1z
send 0 tsumo A0 69 9p
send 20 sutehai?
expect 20 sutehai 9p tsumogiri
send 0 sutehai A0 9p tsumogiri
send 0 tsumo B0 68
send 0 sutehai B0 5s
send 24 naki? 5s pon no
expect 24 no
send 0 tsumo C0 67
send 0 sutehai C0 7z
send 0 tsumo D0 66
send 0 sutehai D0 8z
send 0 tsumo A0 65 6z
send 30 sutehai?
expect 30 sutehai 6z tsumogiri
send 0 sutehai A0 6z tsumogiri
send 0 tsumo B0 0
send 0 sutehai B0 1z
send 40 tenpai? tenpai noten
expect 40 tenpai
send 41 say A0 tenpai
expect-re 0 _ex_ (?=.*\btype=6\b).*\bvoice
send 42 ryukyoku
send 43 kyokuend
)";

struct NetTable {
    NetTable()
    {
        context->getFileManager().setRootDirectory(dir.str() + "/");
        for (const char* entry : { "system/dialog.db", "ui/dialog/dialog.tmclsx",
                 "ui/battle2d/battle2d.tmlvlx", "ui/battle2d/battle2d.tmclsx" }) {
            krentest::compilePackEntry(dir.path(), entry);
        }
        context->texts = krentest::SightTable::texts();
        context->initialize();
        EXPECT_TRUE(qvtest::waitFor([&] {
            settle();
            context->updateFrame();
            return context->runState() == kren::framework::Context::RunState::running;
        }));
        client = context->realClient;
        lobby = std::make_shared<krentest::LobbySight>(context);
        client->setCurrentSight(lobby);
    }
    ~NetTable()
    {
        if (sight) {
            sight->stopCamera();
        }
        client->shutdown();
        context->finalize();
    }
    NetTable(const NetTable&) = delete;
    NetTable& operator=(const NetTable&) = delete;

    bool settle()
    {
        return zektest::settleResources(context->getResourceManager(), context, context->getRenderer());
    }

    // Player 17 signs in as a member through the client's own connection step.
    bool connect(int port)
    {
        context->web->playerId = 17;
        context->web->key = qvtest::securePeerKey().publicPem;
        client->addresses().gameServerHost = "127.0.0.1";
        client->addresses().gameServerPort = port;
        auto own = std::make_shared<kren::client::UserInfo>(17);
        own->type = "member";
        client->storeUserInfo(own, { 1, 0, 0 });
        return client->tryReconnect();
    }

    // Frames (the context's step, then the sight's) until `done`; the "battle" message's table is
    // created, loaded and entered on the way, as the scene change would.
    bool framesUntil(const std::function<bool()>& done)
    {
        return qvtest::waitFor(
            [&] {
                context->onUpdate(context);
                if (!sight && context->battle) {
                    sight = context->battle;
                    context->clearSights();
                    sight->create();
                    settle();
                    sight->load();
                    sight->entered();
                }
                if (sight) {
                    sight->onUpdate(context);
                }
                return done();
            },
            std::chrono::seconds(30));
    }
    // Frames until the prompt numbered `number` has reached the sight.
    bool prompted(int number)
    {
        return framesUntil([&] { return sight && client->pendingPrompt().number() == number; });
    }
    BattleUi& ui() { return *sight->battleUi(); }

    qvtest::TempDir dir;
    std::shared_ptr<krentest::SightContext> context = std::make_shared<krentest::SightContext>(
        std::make_shared<kren::server::socket::SecureSocket>(kren::server::ServerSettings::defaults()));
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<krentest::LobbySight> lobby;
    std::shared_ptr<krentest::RecordingBattleSight> sight;
};

TEST(BattleSightNet, OneHandAnsweredByTheSightsOwnPaths)
{
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + kHand);
    ASSERT_NE(peer.port(), 0);
    NetTable table;
    ASSERT_TRUE(table.connect(peer.port()));

    // The discard prompt without options: its time-out discards the drawn tile.
    ASSERT_TRUE(table.prompted(20)) << peer.errors();
    ASSERT_TRUE(table.ui().countDown());
    table.ui().countDown()->advance(8.1);

    // The call prompt with the no-call toggle: "no" after the pass delay.
    table.ui().toggleAt(1)->stateFlags |= BattleUi::Toggle::onBit;
    ASSERT_TRUE(table.prompted(24)) << peer.errors();
    table.sight->timers().tick({ 0.25, 1.0 });

    // The next discard prompt: the automatic-discard toggle lets the drawn tile go at once.
    table.ui().toggleAt(2)->stateFlags |= BattleUi::Toggle::onBit;
    ASSERT_TRUE(table.prompted(30)) << peer.errors();

    // The exhaustive draw: the tenpai buttons' time-out declares tenpai (the hand waits on 3p).
    ASSERT_TRUE(table.prompted(40)) << peer.errors();
    ASSERT_TRUE(table.ui().countDown());
    table.ui().countDown()->advance(7.1);

    ASSERT_TRUE(table.framesUntil([&] { return table.client->pendingPrompt().number() == 43; }))
        << "the last numbered command is " << table.client->pendingPrompt().number() << "; " << peer.errors();
    EXPECT_TRUE(peer.finished(std::chrono::seconds(30))) << peer.errors();
    table.client->closeConnection();
}

} // namespace
