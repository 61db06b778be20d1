// The program's web-service client is built from the settings store: the game context the program
// makes, with its own client over the real web-service client, talks to the scripted HTTPS peer with
// the application key, session constants, platform text, authority file and retry window the store
// holds (or the environment's authority file), and stops without waiting for a silent server.

#include "ProgramContext.h"
#include "WebPeer.h"

#include "kren/client/session/LoginParam.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixSettings.h"
#include "kren/client/web/RixWebService.h"
#include "kren/server/Base64.h"

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using kren::client::RixSettings;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

using Texts = krentest::SettingsTexts;

// Settings values that differ from every default, as a deployment would configure them.
const char* const kAppKey = "Zq3vN8xK2mLp7RtY4wBc9DfGh6JkS5aE";
constexpr uint32_t kDivisor = 7919;
constexpr uint32_t kMask = 2654435761u;
const char* const kPlatform = "linux-pc";

using krentest::acceptedReply;
using krentest::memoryStore;
using qvtest::ScopedEnvironment;

// The program's own context and client, its web base address in the text table.
class ProgramContext : public krentest::ProgramContext {
public:
    ProgramContext(const Texts& settings, const std::string& webBase)
        : krentest::ProgramContext(settings)
    {
        texts[krentest::webBaseUrlText] = webBase;
    }
    kren::client::RixClient& rix()
    {
        return dynamic_cast<kren::client::RixWebService&>(client().webService()).rixClient();
    }
};

json loginReply()
{
    const std::string key = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    return acceptedReply(
        { { "pid", "123" }, { "transaction_id", "tok" },
            { "key", kren::server::base64Encode(reinterpret_cast<const uint8_t*>(key.data()), key.size()) } },
        7);
}

class ProgramWebClient : public ::testing::Test {
protected:
    // A peer that accepts only the configured constants.
    void startPeer(const json& script)
    {
        WebPeer::Options options;
        options.key = kAppKey;
        options.session = std::to_string(kDivisor) + ":" + std::to_string(kMask);
        options.platform = kPlatform;
        peer = std::make_unique<WebPeer>(script, options);
        ASSERT_NE(peer->port(), 0) << peer->errors();
    }
    Texts configured(bool withAuthority = true) const
    {
        Texts texts { { "ACCESS_ID", "77" }, { "SECURITY_CODE", "sc" }, { "WEB_APP_KEY", kAppKey },
            { "WEB_SESSION_DIVISOR", std::to_string(kDivisor) },
            { "WEB_SESSION_MASK", std::to_string(kMask) }, { "WEB_PLATFORM", kPlatform },
            { "WEB_RETRY_MS", "2000" } };
        if (withAuthority)
            texts["WEB_CA_FILE"] = peer->caFile();
        return texts;
    }
    void makeProgram(const Texts& settings)
    {
        context = std::make_shared<ProgramContext>(settings, peer->url("/game/quorvane"));
        context->initialize();
    }
    bool logIn()
    {
        context->client().login(kren::client::LoginParam());
        return qvtest::waitFor(
            [&] { return context->client().webService().playerId() == 123; }, std::chrono::seconds(20));
    }
    void TearDown() override
    {
        if (context)
            context->finalize();
        context.reset();
    }

    qvtest::TempDir home;
    ScopedEnvironment dataHome { "XDG_DATA_HOME", home.str() };
    ScopedEnvironment bundle { "CURL_CA_BUNDLE", std::nullopt };
    ScopedEnvironment certFile { "SSL_CERT_FILE", std::nullopt };
    std::unique_ptr<WebPeer> peer;
    std::shared_ptr<ProgramContext> context;
};

TEST_F(ProgramWebClient, SignsWithTheConfiguredKeysAndPlatform)
{
    startPeer(json::array({ loginReply(), acceptedReply(json::object(), 8) }));
    makeProgram(configured());
    ASSERT_TRUE(logIn()) << (peer->requests().empty() ? "nothing sent" : peer->requests()[0].dump());
    context->client().webService().getNote();
    ASSERT_TRUE(qvtest::waitFor([&] { return peer->requests().size() == 2; }, std::chrono::seconds(20)));

    const auto requests = peer->requests();
    EXPECT_EQ(requests[0]["path"], "/game/quorvane/main/login");
    EXPECT_EQ(requests[0]["verdict"], "accepted");
    EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>())["header"]["platform"], kPlatform);
    EXPECT_EQ(requests[1]["verdict"], "accepted") << "the session key of the configured divisor and mask";
    const RixSettings& used = context->rix().settings();
    EXPECT_EQ(used.curl.retryWindow, std::chrono::milliseconds(2000));
    EXPECT_EQ(used.curl.caFile, peer->caFile());
}

// Without an authority file in the settings, the environment names one, as libcurl's own tool takes
// it.
TEST_F(ProgramWebClient, TakesTheAuthorityFileFromTheEnvironment)
{
    startPeer(json::array({ loginReply() }));
    ScopedEnvironment named("SSL_CERT_FILE", peer->caFile());
    makeProgram(configured(false));
    ASSERT_TRUE(logIn());
    EXPECT_EQ(peer->requests().at(0)["verdict"], "accepted");
}

// A retry window of 0 would leave every request unsent; the program keeps its default instead.
TEST_F(ProgramWebClient, ARetryWindowBelowTheMinimumKeepsTheDefault)
{
    startPeer(json::array({ loginReply() }));
    Texts settings = configured();
    settings["WEB_RETRY_MS"] = "0";
    ::testing::internal::CaptureStderr();
    makeProgram(settings);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(context->rix().settings().curl.retryWindow, RixSettings::defaults().curl.retryWindow);
    size_t lines = 0;
    for (size_t at = log.find("WEB_RETRY_MS"); at != std::string::npos; at = log.find("WEB_RETRY_MS", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    ASSERT_TRUE(logIn());
}

// The program's end does not wait for a request the server never answers: the transfer is ended,
// and the logout still goes out.
TEST_F(ProgramWebClient, ShutdownEndsARequestTheServerNeverAnswers)
{
    startPeer(
        json::array({ loginReply(), json { { "silent_ms", 15000 } }, acceptedReply(json::object(), 8) }));
    makeProgram(configured());
    ASSERT_TRUE(logIn());
    context->client().webService().getNote();
    ASSERT_TRUE(qvtest::waitFor([&] { return peer->requests().size() == 2; }, std::chrono::seconds(20)));

    context->finalize();
    // Hung up by the client while the peer was still silent.
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer->events().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(peer->events()[0]["silent"], "client");
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(json::parse(requests[2]["body"].get<std::string>())["header"]["method"], "logout");
    EXPECT_EQ(requests[2]["verdict"], "accepted");
}

// Which authority file wins: the settings' own, then CURL_CA_BUNDLE, then SSL_CERT_FILE.
TEST(RixSettingsAuthority, SettingsThenCurlBundleThenSslCertFile)
{
    struct Case {
        const char* setting;
        const char* bundle;
        const char* certFile;
        const char* expected;
    };
    const Case cases[] = {
        { "/s.pem", "/b.pem", "/c.pem", "/s.pem" },
        { "", "/b.pem", "/c.pem", "/b.pem" },
        { "", "", "/c.pem", "/c.pem" },
        { "", "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "|" + c.bundle + "|" + c.certFile);
        Texts texts;
        if (*c.setting)
            texts["WEB_CA_FILE"] = c.setting;
        auto option = memoryStore(texts);
        const auto environment = [&](const char* name) -> std::string {
            if (std::string(name) == "CURL_CA_BUNDLE")
                return c.bundle;
            if (std::string(name) == "SSL_CERT_FILE")
                return c.certFile;
            return {};
        };
        EXPECT_EQ(kren::client::readRixSettings(*option, environment).curl.caFile, c.expected);
    }
}

TEST(RixSettingsLimits, ValuesOutsideTheirRangeKeepTheDefault)
{
    struct Case {
        const char* key;
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        { "WEB_RETRY_MS", "0", true },
        { "WEB_RETRY_MS", "999", true },
        { "WEB_RETRY_MS", "1000", false },
        { "WEB_RETRY_MS", "600001", true },
        { "WEB_MAX_REPLY_BYTES", "1023", true },
        { "WEB_MAX_REPLY_BYTES", "65536", false },
        { "WEB_MAX_REPLY_BYTES", "x", true },
    };
    const RixSettings& defaults = RixSettings::defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        auto option = memoryStore({ { c.key, c.text } });
        ::testing::internal::CaptureStderr();
        const RixSettings read
            = kren::client::readRixSettings(*option, [](const char*) { return std::string(); });
        ::testing::internal::GetCapturedStderr();
        if (std::string(c.key) == "WEB_RETRY_MS")
            EXPECT_EQ(read.curl.retryWindow == defaults.curl.retryWindow, c.kept);
        else
            EXPECT_EQ(read.curl.maxReplyBytes == defaults.curl.maxReplyBytes, c.kept);
    }
}

} // namespace
