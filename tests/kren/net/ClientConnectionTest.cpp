// The central client's connection: the timed reconnection against a closed loopback port with an
// injected clock (500, 1000, 2000, 3000, 3000 ms apart, giving up after 100), frames that go on while
// an attempt waits for a silent host, and a real login against the scripted secure game server, a
// dropped connection and the renewed session, which never answers a prompt of the dropped one.

#include "../support/ClientFixture.h"

#include "kren/client/session/Client.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/TovLoginEvent.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include "SecurePeer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ClosedPort.h"
#include "SilentHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

using kren::client::Client;
using namespace std::chrono_literals;

using qvtest::closedPort;

struct ManualSteadyClock {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(5'000'000'000);
    Client::SteadyClock function() const
    {
        auto held = now;
        return [held] { return held->load(); };
    }
    void advanceMs(int64_t ms) { now->fetch_add(ms * 1'000'000); }
};

struct Unreachable {
    Unreachable()
    {
        harness.enterSight();
        harness.context->web->playerId = 17;
        auto& client = *harness.client;
        client.addresses().gameServerHost = "127.0.0.1";
        client.addresses().gameServerPort = closedPort();
        client.setSteadyClock(clock.function());
    }
    int errorEvents() { return harness.context->front().count<kren::event::ErrorEvent>(); }
    krentest::ClientHarness harness;
    ManualSteadyClock clock;
};

// The attempts run off the frame thread: waits until the one asked (if any) has ended.
void settle(Client& client)
{
    ASSERT_TRUE(qvtest::waitFor([&] { return !client.isReconnectPending(); }));
}

// One frame, then the end of the attempt it may have started.
void frameAndSettle(Client& client)
{
    client.update();
    settle(client);
}

TEST(ClientReconnect, RetriesFollowTheDelayTableAndGiveUpAfterAHundred)
{
    Unreachable u;
    auto& client = *u.harness.client;
    // A drop while logged in.
    client.setFlags(Client::kLoggedIn);
    client.onClose();
    EXPECT_TRUE(client.hasFlag(Client::kReconnecting));
    EXPECT_FALSE(client.hasFlag(Client::kLoggedIn));
    EXPECT_EQ(u.harness.sight->connectionLost.load(), 1);
    // The first attempt runs at once, off the frame thread.
    settle(client);
    EXPECT_EQ(client.getReconnectAttempts(), 1);
    for (const int64_t delay : { 500, 1000, 2000, 3000, 3000, 3000 }) {
        const int before = client.getReconnectAttempts();
        u.clock.advanceMs(delay - 1);
        frameAndSettle(client);
        EXPECT_EQ(client.getReconnectAttempts(), before) << "early after " << delay - 1 << " ms";
        u.clock.advanceMs(1);
        frameAndSettle(client);
        EXPECT_EQ(client.getReconnectAttempts(), before + 1) << "after " << delay << " ms";
    }
    while (client.getReconnectAttempts() < Client::kMaxReconnectAttempts) {
        u.clock.advanceMs(3000);
        frameAndSettle(client);
    }
    EXPECT_EQ(u.errorEvents(), 0);
    // The failure that finds a hundred attempts counted gives up instead of counting.
    u.clock.advanceMs(3000);
    frameAndSettle(client);
    client.update();
    EXPECT_EQ(u.errorEvents(), 1);
    EXPECT_FALSE(client.hasFlag(Client::kReconnecting));
    EXPECT_EQ(client.getReconnectAttempts(), 0);
    EXPECT_EQ(client.getLastReconnectAttempt(), Client::kNoAttempt);
    {
        auto& overlay = u.harness.context->front();
        std::lock_guard lock(overlay.mutex);
        for (const auto& event : overlay.events) {
            if (const auto* error = dynamic_cast<const kren::event::ErrorEvent*>(event.get())) {
                EXPECT_EQ(error->kind, 1);
                EXPECT_EQ(error->detail, 3);
            }
        }
    }
    u.clock.advanceMs(60'000);
    frameAndSettle(client);
    EXPECT_EQ(client.getReconnectAttempts(), 0);
    EXPECT_EQ(u.errorEvents(), 1);
}

TEST(ClientReconnect, FramesGoOnWhileAnAttemptWaitsForASilentHost)
{
    qvtest::SilentHost host;
    ASSERT_NE(host.port(), 0) << "no loopback host that stays silent";
    Unreachable u;
    auto& client = *u.harness.client;
    client.addresses().gameServerPort = host.port();
    // Longer than the frames below take, however slow the machine: the connect is still waiting
    // whenever they look.
    u.harness.context->socket->setConnectTimeout(20'000);
    client.setFlags(Client::kLoggedIn);
    client.onClose();
    ASSERT_TRUE(client.isReconnectPending());
    // A second of frames on the injected clock: each returns while the connect waits, and the
    // client's events still reach the scene meanwhile.
    for (int frame = 0; frame < 60; ++frame) {
        u.clock.advanceMs(16);
        client.postEvent(std::make_shared<kren::event::TovLoginEvent>(false));
        client.update();
        ASSERT_TRUE(client.isReconnectPending()) << "frame " << frame;
        ASSERT_EQ(client.getReconnectAttempts(), 0) << "frame " << frame;
    }
    EXPECT_EQ(u.harness.context->front().count<kren::event::TovLoginEvent>(), 60);
    EXPECT_TRUE(client.hasFlag(Client::kReconnecting));
    // The host goes away: the waiting connect is refused, and counts as the first attempt, timed
    // from its end on the frames' clock.
    host.release();
    ASSERT_TRUE(qvtest::waitFor([&] { return !client.isReconnectPending(); }, 30s));
    EXPECT_EQ(client.getReconnectAttempts(), 1);
    EXPECT_EQ(client.getLastReconnectAttempt(), u.clock.now->load());
    EXPECT_EQ(u.errorEvents(), 0);
}

TEST(ClientReconnect, FirstFailedConnectionIsNotRetriedUntilTheSecond)
{
    Unreachable u;
    auto& client = *u.harness.client;
    EXPECT_FALSE(client.tryReconnect());
    EXPECT_EQ(client.getReconnectAttempts(), 1);
    EXPECT_FALSE(client.hasFlag(Client::kReconnecting));
    u.clock.advanceMs(10'000);
    client.update();
    EXPECT_EQ(client.getReconnectAttempts(), 1);
    EXPECT_FALSE(client.tryReconnect());
    EXPECT_TRUE(client.hasFlag(Client::kReconnecting));
}

TEST(ClientReconnect, NoSessionOnlyCountsAndAClientCloseNeverReconnects)
{
    Unreachable u;
    auto& client = *u.harness.client;
    u.harness.context->web->playerId = 0;
    EXPECT_FALSE(client.tryReconnect());
    EXPECT_EQ(client.getReconnectAttempts(), 1);

    Unreachable closed;
    auto& second = *closed.harness.client;
    second.setFlags(Client::kLoggedIn | Client::kClosedByClient);
    second.onClose();
    EXPECT_FALSE(second.hasFlag(Client::kReconnecting));
    closed.clock.advanceMs(10'000);
    second.update();
    EXPECT_EQ(second.getReconnectAttempts(), 0);
    EXPECT_EQ(closed.harness.sight->connectionLost.load(), 0);
}

TEST(ClientReconnect, DropBeforeTheSessionIsNotRetriedAndLeavesNoLoginPending)
{
    Unreachable u;
    auto& client = *u.harness.client;
    client.setFlags(Client::kLoginSent);
    client.onClose();
    EXPECT_FALSE(client.hasFlag(Client::kLoginSent));
    EXPECT_FALSE(client.hasFlag(Client::kReconnecting));
    u.clock.advanceMs(10'000);
    client.update();
    EXPECT_EQ(client.getReconnectAttempts(), 0);
    EXPECT_EQ(u.errorEvents(), 1);
    EXPECT_EQ(u.harness.sight->connectionLost.load(), 0);
}

// Runs frames until `done`, as the frame thread would.
bool framesUntil(Client& client, const std::function<bool()>& done)
{
    return qvtest::waitFor([&] {
        client.update();
        return done();
    });
}

TEST(ClientSession, LoginDropAndRenewedSessionResendTheOffers)
{
    const auto& settings = kren::server::ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
acks reply
expect-login 17 user pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 0 _ex_ offer +42 300
send 0 _ex_ invite K1 3 42 5
expect 0 _ex_ inviteok 42 K1 accept
close
accept
expect-login 17 user pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok reconnectgame=true
expect 0 _ex_ offer +42 300
send 0 _ex_ restorefinish
expect-close 10000
)");
    ASSERT_NE(peer.port(), 0);
    krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(settings));
    harness.enterSight();
    auto& client = *harness.client;
    harness.context->web->playerId = 17;
    harness.context->web->key = qvtest::securePeerKey().publicPem;
    client.addresses().gameServerHost = "127.0.0.1";
    client.addresses().gameServerPort = peer.port();
    auto own = std::make_shared<kren::client::UserInfo>(17);
    own->type = "user";
    client.storeUserInfo(own, { 1, 0, 0 });
    auto friendUser = std::make_shared<kren::client::UserInfo>(42);
    friendUser->setStatus(kren::client::UserInfo::kOnline, true);
    client.storeUserInfo(friendUser, { 1, 0, 0 });

    ASSERT_TRUE(client.tryReconnect());
    EXPECT_TRUE(client.hasFlag(Client::kLoginSent));
    ASSERT_TRUE(framesUntil(client, [&] {
        return client.hasFlag(Client::kLoggedIn) && !client.inviteQueue().empty()
            && client.getPendingOffers().size() == 1;
    })) << peer.errors();
    EXPECT_FALSE(client.hasFlag(Client::kLoginSent));
    const auto invite = client.peekInvite(true, true, true);
    client.replyInvite(invite->userId, invite->key, true);

    // The peer closes: the drop is seen on the socket thread, the next frames reconnect.
    ASSERT_TRUE(qvtest::waitFor([&] { return harness.sight->connectionLost.load() == 1; })) << peer.errors();
    EXPECT_FALSE(friendUser->hasStatus(kren::client::UserInfo::kOnline));
    ASSERT_TRUE(framesUntil(client, [&] { return harness.sight->reconnected.load() == 1; })) << peer.errors();
    EXPECT_TRUE(harness.sight->lastReconnectGame.load());
    EXPECT_TRUE(client.hasFlag(Client::kLoggedIn));
    EXPECT_FALSE(client.hasFlag(Client::kReconnecting));
    // The server saw the offer again before it ends the restore.
    ASSERT_TRUE(framesUntil(client, [&] { return !client.hasFlag(Client::kRestoringGame); }))
        << peer.errors();
    EXPECT_EQ(harness.context->front().count<kren::event::TovLoginEvent>(), 2);
    EXPECT_EQ(harness.context->front().count<kren::event::OnlineUserEvent>(), 1);

    // Closed by the client: no reconnection, no offline event.
    client.closeConnection();
    EXPECT_TRUE(peer.finished()) << peer.errors();
    for (const uint32_t flag : { Client::kLoginSent, Client::kReconnecting, Client::kLoggedIn,
             Client::kClosedByClient, Client::kRestoringGame }) {
        EXPECT_FALSE(client.hasFlag(flag)) << flag;
    }
    client.update();
    EXPECT_EQ(harness.context->front().count<kren::event::OnlineUserEvent>(), 1);
    EXPECT_EQ(harness.sight->connectionLost.load(), 1);
}

TEST(ClientSession, ConnectionWhoseLoginCannotBeSentIsClosedAndCounted)
{
    kren::server::ServerSettings settings = kren::server::ServerSettings::defaults();
    settings.requireLoginKey = true;
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-close 5000
)");
    ASSERT_NE(peer.port(), 0);
    krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(settings), settings);
    harness.enterSight();
    auto& client = *harness.client;
    harness.context->web->playerId = 17;
    client.addresses().gameServerHost = "127.0.0.1";
    client.addresses().gameServerPort = peer.port();
    // No public key held: the login is refused before anything is sent.
    EXPECT_FALSE(client.tryReconnect());
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.hasFlag(Client::kLoginSent));
    EXPECT_EQ(client.getReconnectAttempts(), 1);
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

// The peer's side of player 17 signing in as a member: login, frames, session.
constexpr const char* kMemberLogin = R"(acks reply
expect-login 17 member pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
)";

// Points the harness's client at the peer as player 17, a member, and connects.
bool connectAsMember(krentest::ClientHarness& harness, int port)
{
    harness.enterSight();
    auto& client = *harness.client;
    harness.context->web->playerId = 17;
    harness.context->web->key = qvtest::securePeerKey().publicPem;
    client.addresses().gameServerHost = "127.0.0.1";
    client.addresses().gameServerPort = port;
    auto own = std::make_shared<kren::client::UserInfo>(17);
    own->type = "member";
    client.storeUserInfo(own, { 1, 0, 0 });
    return client.tryReconnect();
}

TEST(ClientSession, RequestsAndAnswersReachTheServerAsLines)
{
    const auto& settings = kren::server::ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + kMemberLogin + R"(
send 0 _ex_ done
expect-re 0 hello (?=.*\bgamemode=2\b)(?=.*\bdeskid=D1\b)(?=.*\bdontMatchPlayer=true\b).*
expect 0 _ex_ offer +42 300
expect 0 _ex_ offer -42
expect 0 _ex_ abortgamereq
expect 0 _ex_ userinfo 17
)");
    ASSERT_NE(peer.port(), 0);
    krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(settings));
    auto& client = *harness.client;
    ASSERT_TRUE(connectAsMember(harness, peer.port()));
    ASSERT_TRUE(framesUntil(client, [&] { return harness.sight->seen.size() == 1; })) << peer.errors();
    client.requestDeskGame("D1");
    client.sendOfferCommand(42, 300);
    tov::Command echo = krentest::line("0 _ex_ offer +42 300");
    client.onCommand(echo);
    client.update();
    EXPECT_TRUE(client.cancelOffer(42));
    client.sendAbortRequest();
    client.requestOnlineStatus();
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

TEST(ClientSession, AutomaticDiscardAnswersThePromptWithTheDrawnTileOrTheLastHandTile)
{
    const auto& settings = kren::server::ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + kMemberLogin + R"(
send 0 seat A0
send 0 player A0 me
send 0 haipai A0 1m2m3m4m5m6m7m8m9m1p2p3p4p
send 0 tsumo A0 69 5s
send 12 sutehai? 5s
send 0 _ex_ ready
expect 12 sutehai 5s tsumogiri
send 0 sutehai A0 5s tsumogiri
send 13 sutehai? 4p
send 0 _ex_ again
expect 13 sutehai 4p
)");
    ASSERT_NE(peer.port(), 0);
    krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(settings));
    auto& client = *harness.client;
    ASSERT_TRUE(connectAsMember(harness, peer.port()));
    const auto sawLast = [&](const char* name) {
        return !harness.sight->seen.empty() && harness.sight->seen.back() == name;
    };
    ASSERT_TRUE(framesUntil(client, [&] { return sawLast("ready"); })) << peer.errors();
    client.sendAutoDiscard();
    ASSERT_TRUE(framesUntil(client, [&] { return sawLast("again"); })) << peer.errors();
    client.sendAutoDiscard();
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

TEST(ClientSession, APromptOfTheDroppedConnectionIsNotAnsweredOnTheNext)
{
    const auto& settings = kren::server::ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + kMemberLogin + R"(
send 0 seat A0
send 0 player A0 me
send 0 haipai A0 1m2m3m4m5m6m7m8m9m1p2p3p4p
send 0 tsumo A0 69 5s
send 12 sutehai? 5s
send 0 _ex_ ready
close
accept
expect-login 17 member pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 0 _ex_ back
expect 0 _ex_ abortgamereq
send 0 seat A0
send 0 player A0 me
send 0 haipai A0 1m2m3m4m5m6m7m8m9m1p2p3p4p
send 0 tsumo A0 69 5s
send 13 sutehai? 5s
send 0 _ex_ again
expect 13 sutehai 5s tsumogiri
)");
    ASSERT_NE(peer.port(), 0);
    krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(settings));
    auto& client = *harness.client;
    ASSERT_TRUE(connectAsMember(harness, peer.port()));
    // No frames while the first session plays: its prompt is still queued when the drop comes, and
    // the renewed session is in place before the frame thread hands that prompt on.
    ASSERT_TRUE(qvtest::waitFor([&] { return harness.sight->reconnected.load() == 1; })) << peer.errors();
    const auto sawLast = [&](const char* name) {
        return !harness.sight->seen.empty() && harness.sight->seen.back() == name;
    };
    ASSERT_TRUE(framesUntil(client, [&] { return sawLast("back"); })) << peer.errors();
    ASSERT_TRUE(client.getLocalPlayer());
    EXPECT_EQ(client.pendingPrompt().id(), tov::kCmdNull);
    // The discard the old prompt asked for is not sent: the next line the server sees is the abort.
    client.sendAutoDiscard();
    client.sendAbortRequest();
    // The new session's own prompt is answered.
    ASSERT_TRUE(framesUntil(client, [&] { return sawLast("again"); })) << peer.errors();
    EXPECT_EQ(client.pendingPrompt().number(), 13);
    client.sendAutoDiscard();
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

} // namespace
