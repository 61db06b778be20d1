// The game-server client against the scripted secure peer over loopback: the
// login line with its RSA fields (decrypted by the peer with a key made
// here), the switch to frames on "loginok", "beginsession" in a frame, the
// heartbeat once "beginsessionok" came, reply numbering, and reconnects.

#include "kren/server/Client.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include "SecurePeer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using kren::server::ServerSettings;
using kren::server::socket::SecureSocket;

// Answers discard prompts with the first tile offered and keeps the names of
// the named messages and payloads it saw (socket thread; read under the lock).
class TestClient : public kren::server::Client {
public:
    using Client::Client;

    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return nullptr; }
    std::string getPlatform() override { return "linux"; }

    void onCommand(tov::Command& command) override
    {
        Client::onCommand(command);
        std::lock_guard lock(mutex);
        if (command.id() == tov::kCmdEx && command.argCount() > 0) {
            names.push_back(command.getArg(0));
            if (command.data())
                payloads.emplace_back(command.data()->begin(), command.data()->end());
        }
        if (command.id() == tov::kCmdSutehaiPrompt) {
            tov::Command answer(tov::kCmdSutehai);
            answer.addArgString(command.getArg(0));
            sendCommand(answer);
        }
    }
    void onClose() override { closed = true; }

    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return names;
    }

    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::string> payloads;
    std::atomic<bool> closed { false };
};

std::shared_ptr<TestClient> makeClient(const ServerSettings& settings)
{
    auto client = std::make_shared<TestClient>(std::make_shared<SecureSocket>(settings), settings);
    client->setOption(tov::thread::SocketThread::kOptionHeartbeat, true);
    tov::thread::SocketThread::Timing timing;
    timing.heartbeatInterval = 100ms;
    client->setTiming(timing);
    return client;
}

TEST(Session, LoginSecureSwitchAndHeartbeat)
{
    const ServerSettings& settings = ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login 17 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect 0 ack
acks reply
send 12 sutehai? 3p
expect 12 sutehai 3p
send-frame 0 _ex_ first\r\n0 _ex_ second\r\n
send-split 25 0 _ex_ blob datasize=6\r\nabcdef
send 0 _ex_ done
expect 0 _ex_ dirno=-1 type=3 voice
expect 0 _ex_ start
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
    EXPECT_TRUE(client->hasSessionPassphrase());
    ASSERT_TRUE(qvtest::waitFor([&] {
        const auto names = client->seen();
        return !names.empty() && names.back() == "done";
    })) << peer.errors();
    EXPECT_TRUE(client->heartbeatEnabled());
    EXPECT_EQ(client->pendingPrompt().number(), 12);
    EXPECT_TRUE(client->sendVoice(-1, 3));
    client->sendStart();
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->names,
        (std::vector<std::string> { "loginok", "beginsessionok", "first", "second", "blob", "done" }));
    EXPECT_EQ(client->payloads, (std::vector<std::string> { "abcdef" }));
}

TEST(Session, LoginWithoutKeyKeysTheSessionFromTheSaltAlone)
{
    ServerSettings settings = ServerSettings::defaults();
    settings.keyStreamSeed = 77;
    settings.keyStreamLength = 5; // short: every line wraps the key stream
    settings.keySalt = { 1, 1, 2, 3, 5, 8, 13, 21 };
    settings.initialPassphrase = "0123456789abcdef";
    settings.version = "9.9";
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login-plain 4294967295 type-x 9.9
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    // A text that is no public key: the login goes out with empty fields.
    ASSERT_TRUE(client->login(4294967295u, "type-x", std::string("not a key")));
    EXPECT_FALSE(client->hasSessionPassphrase());
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

TEST(Session, UnusableKeyIsRefusedWhenTheSettingSaysSo)
{
    ServerSettings settings = ServerSettings::defaults();
    settings.requireLoginKey = true;
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login 5 member linux 2.05.00.009
)");
    ASSERT_NE(peer.port(), 0);
    auto test = makeClient(settings);
    ASSERT_TRUE(test->connect("127.0.0.1", peer.port()));
    EXPECT_FALSE(test->login(5, "member", std::nullopt));
    EXPECT_FALSE(test->login(
        5, "member", std::string("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")));
    // Nothing was sent for the refused logins: the first line the peer sees
    // is the good one.
    ASSERT_TRUE(test->login(5, "member", qvtest::securePeerKey().publicPem));
    EXPECT_TRUE(peer.finished()) << peer.errors();
    test->close();
}

TEST(Session, ReconnectStartsAgainScrambled)
{
    const ServerSettings& settings = ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
close
accept
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect 0 ack
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    ASSERT_TRUE(qvtest::waitFor([&] { return client->closed.load(); })) << peer.errors();
    client->closed = false;
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

TEST(Session, APromptDiesWithItsConnection)
{
    const ServerSettings& settings = ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
acks reply
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 15 naki? 1m
send 0 _ex_ asked
close
accept
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 0 _ex_ back
expect 0 _ex_ start
send 16 naki? 2m
send 0 _ex_ again
expect 16 no
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    const auto sawLast = [&](const char* name) {
        const auto names = client->seen();
        return !names.empty() && names.back() == name;
    };
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    ASSERT_TRUE(qvtest::waitFor([&] { return client->closed.load(); })) << peer.errors();
    EXPECT_TRUE(sawLast("asked"));
    // Gone with the connection that asked it (once that connection's run has ended).
    EXPECT_TRUE(qvtest::waitFor([&] { return client->pendingPrompt().id() == tov::kCmdNull; }));
    client->closed = false;
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    ASSERT_TRUE(qvtest::waitFor([&] { return sawLast("back"); })) << peer.errors();
    // The new session asked nothing yet: the answer is not sent, and the server's next line is "start".
    EXPECT_FALSE(client->sendCommand(tov::Command(tov::kCmdNo)));
    client->sendStart();
    ASSERT_TRUE(qvtest::waitFor([&] { return sawLast("again"); })) << peer.errors();
    EXPECT_EQ(client->pendingPrompt().number(), 16);
    EXPECT_TRUE(client->sendCommand(tov::Command(tov::kCmdNo)));
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

} // namespace
