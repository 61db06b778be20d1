// The values the game shares with its servers come from the settings, as the program builds its
// connections: the game context the program makes reads its settings file and builds the secure
// socket and the login from it, and the central client builds its binary store from the settings
// store. A scripted server keyed with other values than the defaults serves the game only when the
// settings name those values.

#include "../support/ClientFixture.h"
#include "../support/UserHome.h"

#include "kren/bincache/Settings.h"
#include "kren/GameContext.h"
#include "kren/client/session/Client.h"
#include "kren/server/Base64.h"
#include "kren/server/BinaryServer.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include "CachePeer.h"
#include "SecurePeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

namespace {

using kren::client::Client;
using namespace std::chrono_literals;

// The game server's values, none of them the defaults.
kren::server::ServerSettings otherServer()
{
    kren::server::ServerSettings settings = kren::server::ServerSettings::defaults();
    settings.keyStreamSeed = 0x2468ace1u;
    settings.keyStreamLength = 1021;
    settings.keySalt = { 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe };
    return settings;
}

constexpr const char* kOtherServerLines = "SERVER_KEY_STREAM_SEED=610839777\n"
                                          "SERVER_KEY_STREAM_LENGTH=1021\n"
                                          "SERVER_KEY_SALT=1032547698badcfe\n";

const char* const kSession = R"(
acks reply
expect-login 17 user pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect-close 20000
)";

// The context and its client as the program makes them.
struct ProgramClient {
    ProgramClient()
        : context(std::make_shared<kren::GameContext>())
        , client(std::dynamic_pointer_cast<Client>(context->createClient()))
    {
    }
    ~ProgramClient()
    {
        if (client) {
            client->shutdown();
        }
    }
    // Connects, logs in as player 17 and waits for the session (or the deadline).
    bool logIn(int port, const std::optional<std::string>& key = qvtest::securePeerKey().publicPem)
    {
        if (!client->connect("127.0.0.1", port)) {
            return false;
        }
        if (!client->kren::server::Client::login(17, "user", key)) {
            return false;
        }
        // A server that cannot read the login gives up and closes.
        qvtest::waitFor([&] { return client->hasFlag(Client::kLoggedIn) || !client->isConnected(); }, 20s);
        return client->hasFlag(Client::kLoggedIn);
    }
    std::shared_ptr<kren::GameContext> context;
    std::shared_ptr<Client> client;
};

TEST(ConfiguredServerSecrets, TheSettingsFileKeysTheSocketAndTheSessionAsTheServerDoes)
{
    krentest::UserHome home;
    home.writeSettings(kOtherServerLines);
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(otherServer()) + kSession);
    ASSERT_NE(peer.port(), 0);
    ProgramClient program;
    ASSERT_NE(program.client, nullptr);
    EXPECT_TRUE(program.logIn(peer.port())) << peer.errors();
    program.client->closeConnection();
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

TEST(ConfiguredServerSecrets, WithoutTheSettingsTheServerCannotReadTheLogin)
{
    krentest::UserHome home;
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(otherServer()) + kSession);
    ASSERT_NE(peer.port(), 0);
    ProgramClient program;
    ASSERT_NE(program.client, nullptr);
    EXPECT_FALSE(program.logIn(peer.port()));
    program.client->closeConnection();
    EXPECT_FALSE(peer.finished());
    EXPECT_NE(peer.errors().find("line"), std::string::npos) << peer.errors();
}

TEST(ConfiguredServerSecrets, TheSettingDecidesWhetherALoginWithoutAKeyIsSent)
{
    for (const bool refuse : { false, true }) {
        SCOPED_TRACE(refuse ? "SERVER_REQUIRE_LOGIN_KEY=1" : "no setting");
        krentest::UserHome home;
        home.writeSettings(refuse ? "SERVER_REQUIRE_LOGIN_KEY=1\n" : "");
        qvtest::SecurePeer peer(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults())
            + (refuse ? "expect-close 20000\n" : "expect-login-plain 17 user 2.05.00.009\nclose\n"));
        ASSERT_NE(peer.port(), 0);
        ProgramClient program;
        ASSERT_TRUE(program.client->connect("127.0.0.1", peer.port()));
        testing::internal::CaptureStderr();
        const bool sent = program.client->kren::server::Client::login(17, "user", std::nullopt);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sent, !refuse);
        EXPECT_NE(log.find(refuse ? "login refused" : "not protected"), std::string::npos) << log;
        if (refuse) {
            program.client->closeConnection();
        }
        // The peer reads the plain login before it closes, or sees the close.
        EXPECT_TRUE(peer.finished()) << peer.errors();
        program.client->closeConnection();
    }
}

// The binary cache's values, none of them the defaults.
bincache::Settings otherCache()
{
    bincache::Settings settings = bincache::Settings::defaults();
    for (std::size_t i = 0; i < settings.cipherTable.size(); ++i) {
        settings.cipherTable[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    settings.digestText.assign(bincache::Settings::kDigestTextBytes, 'q');
    settings.lengthOrder = bincache::LengthOrder::BigEndian;
    return settings;
}

void writeCacheSettings(kren::framework::Option& option, const bincache::Settings& settings)
{
    option.writeString("BINCACHE_CIPHER_TABLE",
        kren::server::base64Encode(settings.cipherTable.data(), settings.cipherTable.size()));
    option.writeString("BINCACHE_DIGEST_TEXT", settings.digestText);
    option.writeString(
        "BINCACHE_LENGTH_BIG_ENDIAN", settings.lengthOrder == bincache::LengthOrder::BigEndian ? "1" : "0");
}

// Stores a blob through the client's binary store and fetches it back: the results of both.
std::pair<int, int> storeAndFetch(kren::server::BinaryServer& store, std::vector<std::uint8_t>& fetched)
{
    std::mutex mutex;
    int stored = 1;
    int got = 1;
    bincache::Key key;
    key.assign({ 'T', 'E', 'S', 'T' }, 1, 2, 3);
    const std::vector<std::uint8_t> blob(3000, 0x5a);
    store.setData(
        key, blob, [&](std::int32_t result, const bincache::Key&, std::shared_ptr<bincache::Binary>) {
            std::lock_guard lock(mutex);
            stored = result;
        });
    qvtest::waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return stored != 1;
        },
        30s);
    store.getData(
        key, [&](std::int32_t result, const bincache::Key&, std::shared_ptr<bincache::Binary> data) {
            std::lock_guard lock(mutex);
            got = result;
            if (data) {
                fetched = data->data;
            }
        });
    qvtest::waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return got != 1;
        },
        30s);
    std::lock_guard lock(mutex);
    return { stored, got };
}

TEST(ConfiguredCacheSecrets, TheClientsBinaryStoreSealsWithTheSettingsValues)
{
    for (const bool configured : { true, false }) {
        SCOPED_TRACE(configured ? "settings name the cache's values" : "no settings");
        qvtest::CachePeer cache(nlohmann::json::object(), otherCache());
        ASSERT_NE(cache.port(), 0);
        const auto& defaults = kren::server::ServerSettings::defaults();
        qvtest::SecurePeer peer(qvtest::SecurePeer::header(defaults) + kSession);
        ASSERT_NE(peer.port(), 0);

        krentest::ClientHarness harness(std::make_shared<kren::server::socket::SecureSocket>(defaults));
        if (configured) {
            writeCacheSettings(harness.context->getOption(), otherCache());
        }
        auto& client = *harness.client;
        harness.context->web->playerId = 17;
        harness.context->web->key = qvtest::securePeerKey().publicPem;
        client.addresses().gameServerHost = "127.0.0.1";
        client.addresses().gameServerPort = peer.port();
        client.addresses().binaryServerHost = "127.0.0.1";
        client.addresses().binaryServerPort = cache.port();
        // As the application does after its command line.
        client.startBinaryServer();
        ASSERT_TRUE(client.tryReconnect());
        const auto store = client.getBinaryServer();
        ASSERT_NE(store, nullptr);

        std::vector<std::uint8_t> fetched;
        const auto [stored, got] = storeAndFetch(*store, fetched);
        if (configured) {
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(got, 0);
            EXPECT_EQ(fetched, std::vector<std::uint8_t>(3000, 0x5a));
        } else {
            // The peer refuses every packet it cannot check, so nothing is stored or fetched.
            EXPECT_NE(stored, 0);
            EXPECT_NE(got, 0);
        }
        client.closeConnection();
    }
}

} // namespace
