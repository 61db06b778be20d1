// The web request transport against a scripted HTTPS peer on loopback: the
// bytes it posts, the signature the peer checks itself, every way a reply
// becomes an error record, the reply cap, the TLS refusals, the time-out and
// the interruption of a transfer in flight.

#include "kren/server/Curl.h"

#include "WebPeer.h"

#include "ClosedPort.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "WaitFor.h"

using kren::server::Curl;
using kren::server::CurlSettings;
using kren::server::ErrorInfo;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// The tests hand this key to the peer and to post alike, so a signature only matches when both
// sides work over the same bytes. The refusal table signs one request with another key on purpose.
const char* const kKey = "loopback-signing-key";

// Works out the expected signature without going through Curl, so a mistake in Curl's own signing
// cannot confirm itself.
std::string md5Hex(const std::string& text)
{
    // The buffer fits the longest digest OpenSSL has. EVP_Digest sets length to the bytes really
    // written, 16 for MD5, and the loop must stop there because the rest stays uninitialised.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two digits and the terminator snprintf writes. The zero padding matters: a byte of 10 has to
    // give "0a", or the text would come out shorter than 32 digits.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The peer's certificate is checked against the peer's own authority file, so verification stays
// on in these tests. The window of 5 seconds bounds how long failed attempts are repeated.
CurlSettings trusting(const WebPeer& peer)
{
    CurlSettings settings;
    settings.caFile = peer.caFile();
    settings.retryWindow = std::chrono::milliseconds(5000);
    return settings;
}

// An API envelope as the web service expects it: method, number, player and token beside the
// signature that post adds.
void apiHeader(Curl& curl, int no)
{
    // This replaces the whole header object, so a test that drops or alters a header member has to
    // do so after this call, or the change is lost. The body is a separate member and can be
    // filled before or after.
    curl.request()["header"] = { { "method", "ping" }, { "no", no }, { "playerid", "0" }, { "token", "" } };
}

// Given a firstNo, the peer expects that number in the first request, so it has to equal the one
// passed to apiHeader. Tests that leave it out send 0.
WebPeer::Options keyed(std::optional<int> firstNo = std::nullopt)
{
    WebPeer::Options options;
    options.key = kKey;
    options.firstNo = firstNo;
    return options;
}

// Holds what a post left behind, copied out because the Curl and the peer end with postOnce.
struct Outcome {
    ErrorInfo error;
    std::int32_t no = 0;
    std::int64_t time = 0;
};

// Plays one reply to one request on a fresh peer, so no table row depends on the one before. The
// request carries 3, which tells a number taken from the reply, such as 7, from one that was kept.
Outcome postOnce(const json& reply)
{
    WebPeer peer(json::array({ reply }), keyed(3));
    // A fatal ASSERT returns without a value, which a function that returns an Outcome cannot do,
    // so this check only records the failure and goes on.
    EXPECT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 3);
    curl.request()["body"]["n"] = 1;
    Outcome outcome;
    // The number and the time are read after post, because the reply is what may change them.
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
        keyed(3));
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 3);
    // The members are added as b, then a, but the JSON object keeps its keys sorted, so the text
    // sent starts with a. The signature therefore does not depend on the order in which a caller
    // fills the body.
    curl.request()["body"]["b"] = 1;
    curl.request()["body"]["a"] = "x";
    const ErrorInfo result = curl.post(kKey);
    EXPECT_EQ(result.kind, ErrorInfo::kKindNone);

    const auto requests = peer.requests();
    // Fatal, since the lines below index the first request. A count of one also shows that an
    // answered request is not sent again.
    ASSERT_EQ(requests.size(), 1u);
    // The signed text is the compact body with the key directly after it. The header is no part of
    // it, which is why the signature can travel in the header itself.
    const std::string signature = md5Hex(std::string("{\"a\":\"x\",\"b\":1}") + kKey);
    // The whole text is compared, so a stray space or another member order fails here. The
    // signature appears as "req", between playerid and token, because the keys are sorted.
    EXPECT_EQ(requests[0]["body"],
        "{\"body\":{\"a\":\"x\",\"b\":1},\"header\":{\"method\":\"ping\",\"no\":3,\"playerid\":\"0\","
        "\"req\":\""
            + signature + "\",\"token\":\"\"}}");
    EXPECT_EQ(requests[0]["path"], "/main/app");
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["content_type"], "application/json");
    EXPECT_EQ(requests[0]["accept"], "application/json");
    EXPECT_EQ(requests[0]["signature"], "ok");
    EXPECT_EQ(requests[0]["verdict"], "accepted");
}

TEST(CurlTest, SignsNonAsciiTextOverItsUtf8Bytes)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 0);
    curl.request()["body"]["name"] = "東風戦";
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "ok");
    EXPECT_NE(requests[0]["body"].get<std::string>().find("\"name\":\"東風戦\""), std::string::npos);
    // The static signature function gives the same result for a bare body, with no request or
    // transfer around it.
    EXPECT_EQ(Curl::signature(json { { "name", "東風戦" } }, kKey),
        md5Hex("{\"name\":\"東風戦\"}" + std::string(kKey)));
}

TEST(CurlTest, BytesThatAreNotUtf8AreSignedAsTheyAreSent)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 0);
    // 0xff never occurs in UTF-8, and the JSON library's default dump throws on such text, so post
    // must serialise it in another way. The test leaves open what the byte turns into and asks
    // only that signed and sent text agree. The literal is split because "\xffb" would be read as
    // one hex escape.
    curl.request()["body"]["name"] = std::string("a\xff"
                                                 "b");
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "ok");
}

TEST(CurlTest, RepliesBecomeErrorRecords)
{
    // One reply and the record it must produce. In the rows, kind 5 is success, 2 is no reply and
    // 0 is a refusal or an unreadable reply.
    struct Case {
        const char* what;
        json reply;
        // For a refusal, code is the header's status and detail the body's code: status 3 with
        // body code 12 gives 0, 3, 12. An unreadable reply has code 9 and detail 0.
        int kind, code, detail;
        // A reply with status 0 sets the number even when it names none: the row with body code 5
        // expects 0, not the 3 that was sent. With another status the request's 3 stays, although
        // the refusal row's reply says 9.
        std::int32_t no;
        std::int64_t time;
        const char* message;
        const char* title;
    };
    // A maintenance message is itself JSON text inside the body's message string, hence the dump.
    // Its members become title and message; "{}" yields both default texts, while "down", which
    // does not parse, is kept as the message under the default title.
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
        { "maintenance from the peer's own notice",
            { { "maintenance", { { "message_title", "点検" }, { "message_body", "正午まで" } } },
                { "code", 4 } },
            0, 2, 4, 3, 0, "正午まで", "点検" },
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
        // Without a readable reply only the error record is checked, so the number and time in
        // those rows are not compared.
        if (c.kind != 2 && c.code != 9) {
            EXPECT_EQ(outcome.no, c.no);
            EXPECT_EQ(outcome.time, c.time);
        }
    }
}

// What the peer itself refuses reaches the caller as the refusal record, and
// only a request it accepted used up its reply.
TEST(CurlTest, ThePeerRefusesWhatTheWebServiceRefuses)
{
    // Each row shapes the request through fill and names the key that post signs with, while the
    // peer holds kKey throughout.
    struct Case {
        const char* what;
        std::function<void(Curl&)> fill;
        const char* key;
        // Expected in the record's detail, with the record's code staying 1: 101 for the
        // signature, 102 for the number, 103 for the shape of the request.
        int code;
    };
    const std::vector<Case> cases = {
        { "a signature over other bytes",
            [](Curl& curl) {
                apiHeader(curl, 0);
                curl.request()["body"]["a"] = 1;
            },
            "another-key", 101 },
        { "a number the peer did not hand out", [](Curl& curl) { apiHeader(curl, 5); }, kKey, 102 },
        { "a header member missing",
            [](Curl& curl) {
                apiHeader(curl, 0);
                curl.request()["header"].erase("token");
            },
            kKey, 103 },
        { "a number that is a text",
            [](Curl& curl) {
                // The value is the number the peer expects but the type is not, so this is refused
                // for its shape with 103 and not for its number with 102.
                apiHeader(curl, 0);
                curl.request()["header"]["no"] = "0";
            },
            kKey, 103 },
        { "a member too many",
            [](Curl& curl) {
                apiHeader(curl, 0);
                curl.request()["extra"] = 1;
            },
            kKey, 103 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script holds a single reply. Had the refused request used it up, the second post
        // below would have nothing left to succeed with.
        WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), kKey);
        ASSERT_NE(peer.port(), 0) << peer.errors();
        Curl curl(peer.url("/main/app"), trusting(peer));
        c.fill(curl);
        const ErrorInfo result = curl.post(c.key);
        EXPECT_EQ(result.kind, ErrorInfo::kKindTransport);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.detail, c.code);
        // Counted before the second request goes out: a refusal is an answer, so post must not
        // have tried again.
        ASSERT_EQ(peer.requests().size(), 1u);
        EXPECT_NE(peer.requests()[0]["verdict"], "accepted");

        // The reply is still there for a request the peer takes.
        Curl good(peer.url("/main/app"), trusting(peer));
        // The number is 0 once more, since a refused request does not move the peer on to another
        // number.
        apiHeader(good, 0);
        EXPECT_EQ(good.post(kKey).kind, ErrorInfo::kKindNone);
    }
}

// TLS refuses every peer it cannot trust, before anything is sent.
TEST(CurlTest, TlsRefusesAPeerItCannotTrust)
{
    struct Case {
        const char* what;
        WebPeer::Options options;
    };
    // The rows start from the same options and each then gets a single defect, so a refusal can
    // only come from that defect. The array is not const for this reason.
    Case cases[] = {
        { "an unknown authority", keyed() },
        { "another host's name", keyed() },
        { "an expired certificate", keyed() },
    };
    cases[0].options.trust = WebPeer::Trust::Untrusted;
    cases[1].options.certHost = "elsewhere.example";
    cases[2].options.expired = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), c.options);
        ASSERT_NE(peer.port(), 0) << peer.errors();
        Curl curl(peer.url("/main/app"), trusting(peer));
        apiHeader(curl, 0);
        const ErrorInfo result = curl.post(kKey);
        EXPECT_EQ(result.kind, ErrorInfo::kKindNoReply);
        // The error kind alone would also fit a peer that was never reached or never answered.
        // That no request was recorded shows the transfer ended before the signed document was
        // handed over.
        EXPECT_TRUE(peer.requests().empty());
    }
}

// The same request is carried to a peer that holds all it needs: the refusals above are the
// certificate's, not the request's.
TEST(CurlTest, ATrustedPeerUnderItsOwnNameIsReached)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    // The address is put together by hand to use the name localhost, so the certificate is checked
    // against a host name, with the same unchanged options the refused rows start from.
    Curl curl("https://localhost:" + std::to_string(peer.port()) + "/main/app", trusting(peer));
    apiHeader(curl, 0);
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
}

TEST(CurlTest, ASilentPeerIsLeftAtTheTransferTimeOut)
{
    WebPeer peer(json::array({ json { { "silent_ms", 15000 } } }), keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    CurlSettings settings = trusting(peer);
    // Long enough for the handshake on a loaded machine, far shorter than the peer's silence.
    settings.transferTimeout = std::chrono::milliseconds(3000);
    Curl curl(peer.url("/main/app"), settings);
    apiHeader(curl, 0);
    const ErrorInfo result = curl.post(kKey);
    EXPECT_EQ(result.kind, ErrorInfo::kKindNoReply);
    // A time-out and an interruption return the same kind of error; wasAborted is what tells them
    // apart.
    EXPECT_FALSE(curl.wasAborted());
    EXPECT_EQ(peer.requests().size(), 1u) << "the request itself was waiting for its reply";
    // The client hung up, not the peer after its silence.
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer.events().empty(); }, std::chrono::seconds(20)));
    // The wait above allows 20 seconds, more than the 15 of silence, so an event comes whichever
    // side ends first and its value decides.
    EXPECT_EQ(peer.events()[0]["silent"], "client");
}

TEST(CurlTest, ASlowReplyWithinTheTimeOutArrives)
{
    // The reply carries a number of its own, 4, so the check at the end proves that the delayed
    // document was really read and not just that no error was reported.
    WebPeer peer(json::array({ json {
                     { "delay_ms", 400 }, { "json", { { "header", { { "status", 0 }, { "no", 4 } } } } } } }),
        keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    CurlSettings settings = trusting(peer);
    settings.transferTimeout = std::chrono::seconds(20);
    Curl curl(peer.url("/main/app"), settings);
    apiHeader(curl, 0);
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
    EXPECT_EQ(curl.no(), 4);
}

TEST(CurlTest, AnInterruptEndsATransferInFlightAtOnce)
{
    WebPeer peer(json::array({ json { { "silent_ms", 15000 } } }), keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 0);
    // post blocks this thread, so the interruption must come from another one. It waits until the
    // peer has recorded the request, which puts the transfer in flight with only the reply
    // outstanding.
    std::thread other([&] {
        if (qvtest::waitFor([&] { return !peer.requests().empty(); }, std::chrono::seconds(20)))
            curl.interrupt();
    });
    const ErrorInfo result = curl.post(kKey);
    // The join comes before any fatal check: leaving the test with the thread still joinable would
    // terminate the program. The thread also uses curl and peer, which must outlive it.
    other.join();
    EXPECT_EQ(result.kind, ErrorInfo::kKindNoReply);
    EXPECT_TRUE(curl.wasAborted());
    // The peer notices the closed connection in its own time, so the event may come a little after
    // post has returned.
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer.events().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(peer.events()[0]["silent"], "client");
}

TEST(CurlTest, AnAbortCheckEndsTheTransferFromItsProgressCallback)
{
    WebPeer peer(json::array({ json { { "silent_ms", 15000 } } }), keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 0);
    // The check is asked during the transfer, so no second thread is needed. It turns true only
    // once the request has arrived, and it refers to the peer, which is declared before curl and
    // so outlives it.
    curl.setAbort([&] { return !peer.requests().empty(); });
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    EXPECT_TRUE(curl.wasAborted());
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer.events().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(peer.events()[0]["silent"], "client");
}

// A reply body past the cap is unreadable, whether its length was declared or not; within the
// cap the same reply is read.
TEST(CurlTest, AReplyPastTheCapIsUnreadable)
{
    // cap limits the reply Curl accepts, and padding is the size asked of the peer. A chunked
    // reply declares no length, so the limit has to take hold while the bytes come in.
    struct Case {
        const char* what;
        std::size_t cap;
        int padding;
        bool chunked;
        int kind;
    };
    // 200 KiB is well over the 64 KiB cap, and 1000 bytes leave ample room for the document around
    // them. The third row needs the default cap to lie below its 9 MiB; raising the default past
    // that means raising the padding too.
    const Case cases[] = {
        { "a declared length past the cap", 64 * 1024, 200 * 1024, false, 0 },
        { "a chunked body past the cap", 64 * 1024, 200 * 1024, true, 0 },
        { "the default cap", CurlSettings().maxReplyBytes, 9 * 1024 * 1024, true, 0 },
        { "within the cap", 64 * 1024, 1000, true, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebPeer peer(json::array({ json { { "large", c.padding }, { "chunked", c.chunked } } }), keyed());
        ASSERT_NE(peer.port(), 0) << peer.errors();
        CurlSettings settings = trusting(peer);
        settings.maxReplyBytes = c.cap;
        Curl curl(peer.url("/main/app"), settings);
        apiHeader(curl, 0);
        const ErrorInfo result = curl.post(kKey);
        EXPECT_EQ(result.kind, c.kind);
        // A reply that is too long counts as unreadable, code 9 of kind 0, like one that is no
        // JSON. It is not "no reply", because the peer did answer.
        EXPECT_EQ(result.code, c.kind == 5 ? 0 : 9);
        // Holds in the refused rows too: what was kept before the transfer was cut must itself
        // stay within the cap.
        EXPECT_LE(curl.replyText().size(), c.cap);
    }
}

// The security code and the session token never go out in clear: a plain http address gets
// nothing, not even a connection.
TEST(CurlTest, APlainHttpAddressIsNotContacted)
{
    // Non-blocking, so that the accept at the end fails at once when nobody has connected, where a
    // blocking socket would hang the test in exactly the case it hopes for.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    // The port stays 0, which lets the system pick a free one; getsockname then reads it back for
    // the address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here on the system completes connections by itself and queues them, so even a contact
    // that sent nothing would be seen by accept.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    Curl curl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/main/app",
        CurlSettings::defaults());
    apiHeader(curl, 0);
    curl.request()["body"]["scode"] = "secret";
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    // The connection would be waiting in the backlog by now.
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}

// A refused connection is tried again; the peer starts listening during the first pause, so
// the second attempt reaches it.
TEST(CurlTest, ARefusedConnectionIsTriedAgainAfterThePause)
{
    WebPeer::Options options = keyed();
    options.refuseUntilOpened = true;
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), options);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Curl curl(peer.url("/main/app"), trusting(peer));
    apiHeader(curl, 0);
    std::vector<long> pauses;
    // Takes the place of the real wait. Returning true lets the retries go on, so the peer has to
    // be open by the time this returns.
    curl.setPause([&](std::chrono::milliseconds delay) {
        pauses.push_back(static_cast<long>(delay.count()));
        return peer.open();
    });
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
    // One pause of 500 means two attempts: the refused one and the one that got through. The
    // refused attempt never became a request, so the peer counts one.
    EXPECT_EQ(pauses, std::vector<long> { 500 });
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(CurlTest, AnUnreachableHostIsTriedAgainWithGrowingPausesUntilTheWindowEnds)
{
    // The clock moves only by the pauses, so the attempts follow the window
    // exactly, however slow the machine.
    auto now = std::chrono::steady_clock::time_point();
    std::vector<long> pauses;
    Curl curl("https://127.0.0.1:" + std::to_string(closedPort()) + "/main/app", CurlSettings::defaults());
    // The clock reads the same variable that the pause moves on. With only one of the two
    // replaced, the window would never end or the test would really wait.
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
    // The pause doubles from 500 to 2000 and is then held at 3000 instead of reaching 4000. The
    // twelve add up to 3500 + 9 * 3000 = 30500 ms, and a further one, ending at 33500, is not
    // taken.
    const std::vector<long> expected { 500, 1000, 2000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
        3000 };
    EXPECT_EQ(pauses, expected);
}

TEST(CurlTest, AWaitCutShortEndsTheRetries)
{
    int pauses = 0;
    Curl curl("https://127.0.0.1:" + std::to_string(closedPort()) + "/main/app", CurlSettings::defaults());
    // Answering false says the wait was cut short. One call is expected: post gives up without
    // another pause and reports the end as an abort.
    curl.setPause([&](std::chrono::milliseconds) {
        ++pauses;
        return false;
    });
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(curl.wasAborted());
}

// However short the window, the request goes out once.
TEST(CurlTest, AWindowTooShortForAnyAttemptStillSendsOnce)
{
    WebPeer peer(json::array({ json { { "json", { { "header", { { "status", 0 } } } } } } }), keyed());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    CurlSettings settings = trusting(peer);
    // The window is over as soon as it begins, so it can only limit repeats and must not be
    // checked in a way that skips the first attempt.
    settings.retryWindow = std::chrono::milliseconds(0);
    Curl curl(peer.url("/main/app"), settings);
    apiHeader(curl, 0);
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNone);
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(CurlTest, OnlyWebAddressesAreFetched)
{
    // libcurl can read local files through this scheme, so the address has to be turned down by
    // its scheme. The empty reply text shows that nothing of the file was taken in.
    Curl curl("file:///etc/hostname", CurlSettings::defaults());
    EXPECT_EQ(curl.post(kKey).kind, ErrorInfo::kKindNoReply);
    EXPECT_TRUE(curl.replyText().empty());
}

TEST(CurlTest, RequestsShareOneHandleAcrossThreads)
{
    // Replies that hand out no number keep every request at 0, in whatever order they arrive.
    json replies = json::array();
    for (int i = 0; i < 8; ++i)
        replies.push_back(json { { "json", { { "header", { { "status", 0 } } } } } });
    WebPeer peer(replies, kKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    // Set up before the first thread starts and freed only after the last join, so no thread meets
    // the shared handle half made or already gone.
    kren::server::initCurlShare();
    std::vector<std::thread> threads;
    std::atomic<int> successes { 0 };
    // Four threads with two requests each match the eight scripted replies. Every request has a
    // Curl of its own; only the share and the peer are common to the threads.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                Curl curl(peer.url("/main/app"), trusting(peer));
                apiHeader(curl, 0);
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
    // Together with eight successes, this shows that each reply went to one request and that none
    // was sent twice.
    EXPECT_EQ(peer.requests().size(), 8u);
}
