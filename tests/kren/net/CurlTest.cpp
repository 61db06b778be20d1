// The web request transport against a scripted HTTPS peer on loopback: the
// bytes it posts, the signature the peer checks itself, and every way a
// reply becomes an error record.

#include "kren/server/Curl.h"

#include "WebPeer.h"

#include "ClosedPort.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using kren::server::Curl;
using kren::server::CurlSettings;
using kren::server::ErrorInfo;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

const char* const kKey = "loopback-signing-key";

std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

CurlSettings trusting(const WebPeer& peer)
{
    CurlSettings settings;
    settings.caFile = peer.caFile();
    settings.retryWindow = std::chrono::milliseconds(5000);
    return settings;
}

struct Outcome {
    ErrorInfo error;
    std::int32_t no = 0;
    std::int64_t time = 0;
};

Outcome postOnce(const json& reply)
{
    WebPeer peer(json::array({ reply }), kKey);
    EXPECT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    curl.request()["header"]["no"] = 3;
    curl.request()["body"]["method"] = "ping";
    Outcome outcome;
    outcome.error = curl.post(kKey);
    outcome.no = curl.no();
    outcome.time = curl.time();
    return outcome;
}

using qvtest::closedPort;

} // namespace

TEST(CurlTest, PostsTheCompactSignedDocumentWithBothHeaders)
{
    WebPeer peer(json::array({ json {
                     { "json", { { "header", { { "status", 0 } } }, { "body", { { "code", 0 } } } } } } }),
        kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    curl.request()["header"]["no"] = 3;
    curl.request()["body"]["b"] = 1;
    curl.request()["body"]["a"] = "x";
    const ErrorInfo result = curl.post(kKey);
    EXPECT_EQ(result.kind, ErrorInfo::kKindNone);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string signature = md5Hex(std::string("{\"a\":\"x\",\"b\":1}") + kKey);
    EXPECT_EQ(requests[0]["body"],
        "{\"body\":{\"a\":\"x\",\"b\":1},\"header\":{\"no\":3,\"req\":\"" + signature + "\"}}");
    EXPECT_EQ(requests[0]["path"], "/main/app");
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["content_type"], "application/json");
    EXPECT_EQ(requests[0]["accept"], "application/json");
    EXPECT_EQ(requests[0]["signature"], "ok");
}

TEST(CurlTest, SignsNonAsciiTextOverItsUtf8Bytes)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    curl.request()["body"]["name"] = "東風戦";
    curl.post(kKey);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "ok");
    EXPECT_NE(requests[0]["body"].get<std::string>().find("\"name\":\"東風戦\""), std::string::npos);
    EXPECT_EQ(Curl::signature(json { { "name", "東風戦" } }, kKey),
        md5Hex("{\"name\":\"東風戦\"}" + std::string(kKey)));
}

TEST(CurlTest, BytesThatAreNotUtf8AreSignedAsTheyAreSent)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    curl.request()["body"]["name"] = std::string("a\xff"
                                                 "b");
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "ok");
}

TEST(CurlTest, RepliesBecomeErrorRecords)
{
    struct Case {
        const char* what;
        json reply;
        int kind, code, detail;
        std::int32_t no;
        std::int64_t time;
        const char* message;
        const char* title;
    };
    const std::string notice
        = json { { "message_title", "Closed" }, { "message_body", "Back at noon" } }.dump();
    const Case cases[] = {
        { "success takes no and time",
            { { "json",
                { { "header", { { "status", 0 }, { "no", 7 }, { "time", 500 } } },
                    { "body", { { "code", 0 } } } } } },
            5, 0, 0, 7, 500, "", "" },
        { "a floating time is truncated",
            { { "json", { { "header", { { "status", 0 }, { "no", 8 }, { "time", 500.9 } } } } } }, 5, 0, 0, 8,
            500, "", "" },
        { "a boolean status counts as a number",
            { { "json", { { "header", { { "status", true } } }, { "body", { { "code", 4 } } } } } }, 0, 1, 4,
            3, 0, "", "" },
        { "a refusal keeps the request's number",
            { { "json",
                { { "header", { { "status", 3 }, { "no", 9 }, { "time", 77 } } },
                    { "body", { { "code", 12 }, { "message", "no" } } } } } },
            0, 3, 12, 3, 0, "no", "" },
        { "a body code alone refuses",
            { { "json", { { "header", { { "status", 0 } } }, { "body", { { "code", 5 } } } } } }, 0, 0, 5, 0,
            0, "", "" },
        { "maintenance without members gets the default texts",
            { { "json",
                { { "header", { { "status", 2 } } }, { "body", { { "code", 1 }, { "message", "{}" } } } } } },
            0, 2, 1, 3, 0, "只今メンテナンス中です。", "メンテナンス中" },
        { "maintenance with its own texts",
            { { "json", { { "header", { { "status", 2 } } }, { "body", { { "message", notice } } } } } }, 0,
            2, 0, 3, 0, "Back at noon", "Closed" },
        { "maintenance whose message is no JSON keeps it",
            { { "json", { { "header", { { "status", 2 } } }, { "body", { { "message", "down" } } } } } }, 0,
            2, 0, 3, 0, "down", "メンテナンス中" },
        { "200 bytes of no JSON", { { "text", std::string(200, '<') } }, 0, 9, 0, 3, 0, "", "" },
        { "a status that is a text", { { "json", { { "header", { { "status", "0" } } } } } }, 0, 9, 0, 3, 0,
            "", "" },
        { "a message that is a number",
            { { "json", { { "header", { { "status", 0 } } }, { "body", { { "message", 5 } } } } } }, 0, 9, 0,
            0, 0, "", "" },
        { "an empty reply", { { "text", "" } }, 2, 0, 0, 3, 0, "", "" },
        { "a dropped connection", { { "drop", true } }, 2, 0, 0, 3, 0, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = postOnce(c.reply);
        EXPECT_EQ(outcome.error.kind, c.kind);
        EXPECT_EQ(outcome.error.code, c.code);
        EXPECT_EQ(outcome.error.detail, c.detail);
        EXPECT_EQ(outcome.error.message, c.message);
        EXPECT_EQ(outcome.error.title, c.title);
        if (c.kind != 2 && c.code != 9) {
            EXPECT_EQ(outcome.no, c.no);
            EXPECT_EQ(outcome.time, c.time);
        }
    }
}

TEST(CurlTest, AReplyWithoutTlsTrustFails)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey,
        WebPeer::Trust::Untrusted);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    const ErrorInfo result = curl.post(kKey);
    EXPECT_EQ(result.kind, ErrorInfo::kKindNoReply);
    EXPECT_TRUE(peer.requests().empty());
}

TEST(CurlTest, AnUnreachableHostIsTriedAgainWithGrowingPausesUntilTheWindowEnds)
{
    // The clock moves only by the pauses, so the attempts follow the window
    // exactly, however slow the machine.
    auto now = std::chrono::steady_clock::time_point();
    std::vector<long> pauses;
    Curl curl("http://127.0.0.1:" + std::to_string(closedPort()) + "/main/app", CurlSettings::defaults());
    curl.setClock([&] { return now; });
    curl.setPause([&](std::chrono::milliseconds delay) {
        pauses.push_back(static_cast<long>(delay.count()));
        now += delay;
        return true;
    });
    const ErrorInfo result = curl.post(kKey);
    EXPECT_EQ(result.kind, ErrorInfo::kKindNoReply);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, 0);
    const std::vector<long> expected { 500, 1000, 2000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
        3000 };
    EXPECT_EQ(pauses, expected);
}

TEST(CurlTest, AWaitCutShortEndsTheRetries)
{
    int pauses = 0;
    Curl curl("http://127.0.0.1:" + std::to_string(closedPort()) + "/main/app", CurlSettings::defaults());
    curl.setPause([&](std::chrono::milliseconds) {
        ++pauses;
        return false;
    });
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    EXPECT_EQ(pauses, 1);
}

TEST(CurlTest, OnlyWebAddressesAreFetched)
{
    Curl curl("file:///etc/hostname", CurlSettings::defaults());
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    EXPECT_TRUE(curl.replyText().empty());
}

TEST(CurlTest, RequestsShareOneHandleAcrossThreads)
{
    json replies = json::array();
    for (int i = 0; i < 8; ++i)
        replies.push_back(json { { "json", { { "header", { { "status", 0 }, { "no", i } } } } } });
    WebPeer peer(replies, kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    kren::server::initCurlShare();
    std::vector<std::thread> threads;
    std::atomic<int> successes { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                Curl curl(peer.url("/main/app"), trusting(peer));
                curl.request()["body"]["n"] = i;
                if (curl.post(kKey).kind == ErrorInfo::kKindNone)
                    ++successes;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    kren::server::freeCurlShare();
    EXPECT_EQ(successes.load(), 8);
    EXPECT_EQ(peer.requests().size(), 8u);
}
