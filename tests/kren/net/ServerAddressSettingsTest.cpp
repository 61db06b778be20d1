// One program, other servers: the settings file that the program's own settings store reads names the
// web API's address, its authority file and the game server's public key. The game context the
// program makes sends its web login to the scripted HTTPS peer at that address, and its game-server
// login, encrypted with the key from the named file, is read by the scripted game server that holds
// the private half. Without the settings the text table's address and the web login's key serve, as
// before; an address that is no web address is refused.

#include "../support/UserHome.h"
#include "ProgramContext.h"
#include "SecurePeer.h"
#include "WebPeer.h"

#include "kren/client/session/Client.h"
#include "kren/client/session/LoginParam.h"
#include "kren/client/web/WebService.h"
#include "kren/server/Base64.h"
#include "kren/server/ServerSettings.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using kren::client::Client;
using nlohmann::json;
using namespace std::chrono_literals;

const char* const kAppKey = "Lq8wE3rT6yU1iO4pA7sD2fG5hJ9kZ0xC";
// The program's own context: the settings store is the settings file of the user's folder; the text
// table holds a web base address of its own.
class ProgramContext : public krentest::ProgramContext {
public:
    explicit ProgramContext(const std::string& webBaseText) { texts[krentest::webBaseUrlText] = webBaseText; }
};

json loginReply()
{
    // The key the web login hands over is not the game server's: only the configured one is.
    const std::string key = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    json body = { { "code", 0 }, { "pid", "17" }, { "transaction_id", "tok" },
        { "key", kren::server::base64Encode(reinterpret_cast<const uint8_t*>(key.data()), key.size()) } };
    return { { "json",
        { { "header", { { "status", 0 }, { "no", 7 }, { "time", 1000 } } }, { "body", body } } } };
}

// The game server's side of the login of player 17 without a user record yet (empty account type).
const char* const kSession = R"(
acks reply
expect-login 17  pc 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect-close 20000
)";

class ServerAddressSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvtest::WebPeer::Options options;
        options.key = kAppKey;
        web = std::make_unique<qvtest::WebPeer>(json::array({ loginReply() }), options);
        ASSERT_NE(web->port(), 0) << web->errors();
        keyFile = files.write("server_pub.pem", qvtest::securePeerKey().publicPem).string();
    }
    void TearDown() override
    {
        if (context) {
            context->finalize();
        }
        context.reset();
    }
    // The settings file, with the account and the web peer's key and authority besides `lines`.
    void writeSettings(const std::string& lines)
    {
        home.writeSettings("ACCESS_ID=77\nSECURITY_CODE=sc\nWEB_APP_KEY=" + std::string(kAppKey)
            + "\nWEB_CA_FILE=" + web->caFile() + "\n" + lines);
    }
    void makeProgram(const std::string& webBaseText)
    {
        context = std::make_shared<ProgramContext>(webBaseText);
        context->initialize();
    }
    // The web login reached the peer and was accepted there.
    bool webLogIn()
    {
        context->client().login(kren::client::LoginParam());
        return qvtest::waitFor([&] { return context->client().webService().playerId() == 17; }, 20s);
    }
    // The game-server login as the login chain makes it, at the address the command line gives.
    bool gameServerLogIn(const qvtest::SecurePeer& peer)
    {
        auto& client = context->client();
        client.addresses().gameServerHost = "127.0.0.1";
        client.addresses().gameServerPort = peer.port();
        if (!client.tryReconnect()) {
            return false;
        }
        qvtest::waitFor([&] { return client.hasFlag(Client::kLoggedIn) || !client.isConnected(); }, 20s);
        return client.hasFlag(Client::kLoggedIn);
    }

    krentest::UserHome home;
    qvtest::TempDir files;
    std::string keyFile;
    std::unique_ptr<qvtest::WebPeer> web;
    std::shared_ptr<ProgramContext> context;
};

} // namespace

TEST_F(ServerAddressSettings, TheSettingsFileNamesTheWebApiAndTheGameServersKey)
{
    writeSettings(
        "WEB_BASE_URL=" + web->url("/local/quorvane") + "\nSERVER_PUBLIC_KEY_FILE=" + keyFile + "\n");
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + kSession);
    ASSERT_NE(peer.port(), 0);
    // The text table names a port where nothing listens: only the setting reaches the peer.
    makeProgram("https://127.0.0.1:1/game/quorvane");
    ASSERT_TRUE(webLogIn()) << web->errors();
    const auto requests = web->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/local/quorvane/main/login");
    EXPECT_EQ(requests[0]["verdict"], "accepted");

    EXPECT_TRUE(gameServerLogIn(peer)) << peer.errors();
    context->client().closeConnection();
    EXPECT_TRUE(peer.finished()) << peer.errors();
}

TEST_F(ServerAddressSettings, WithoutTheSettingsTheTextTableAddressAndTheWebLoginsKeyServe)
{
    // An address that is no web address is refused; the text table's serves.
    writeSettings("WEB_BASE_URL=file:///etc/passwd\n");
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + kSession);
    ASSERT_NE(peer.port(), 0);
    testing::internal::CaptureStderr();
    makeProgram(web->url("/game/quorvane"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("WEB_BASE_URL does not read"), std::string::npos) << log;
    ASSERT_TRUE(webLogIn()) << web->errors();
    EXPECT_EQ(web->requests().at(0)["path"], "/game/quorvane/main/login");

    // The web login's key is not the server's, so the server cannot read the login.
    EXPECT_FALSE(gameServerLogIn(peer));
    context->client().closeConnection();
    EXPECT_FALSE(peer.finished());
}
