// The web-service client against the scripted HTTPS peer on loopback: the exact envelope it posts
// (the peer checks every signature itself, with the application key or the session key), the
// sequence number carried from reply to request, each failure as exactly one error event, the reply
// table, and the account requests: new account, the four login modes, migration codes.

#include "WebClientFixture.h"

#include "kren/client/session/LoginParam.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/Event.h"
#include "kren/event/LoginEvent.h"
#include "kren/event/PaymentStatusEvent.h"
#include "kren/event/VoskIdLinkEvent.h"
#include "kren/event/WebImageEvent.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>

#include <condition_variable>

using kren::client::LoginParam;
using kren::client::RixClient;
using kren::client::RixJob;
using kren::client::RixSettings;
using kren::event::EndRixJobEvent;
using kren::event::ErrorEvent;
using kren::event::LoginEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// Runs login, API and account requests against a peer that answers from a script, then checks two
// records: the requests the peer saw and the events the client's owner collected. Script entries
// are used up in request order, so in most tests the first one answers the login that later API
// calls depend on. Jobs run on the client's worker, so the helpers queue a job and wait for its
// end event before a test reads anything. Table tests tear the fixture down and start it again for
// each case.
json accepted(json body, int no, int64_t time = 1000)
{
    return krentest::acceptedReply(std::move(body), no, time);
}

// Members of extra replace those of the same name and add the others, so a case can alter the
// login body without spelling it out. The time 500 differs from the default 1000, which lets a
// test tell the login's time from another reply's.
json loginReply(int no = 7, json extra = json::object())
{
    json body = { { "pid", "123" }, { "transaction_id", "tok" } };
    body.update(extra);
    return accepted(body, no, 500);
}

// Holds the worker inside a job until the test opens it, so that the jobs queued behind it are
// queued together.
class GateJob : public RixJob {
public:
    // The predicate covers a release that comes before the worker gets here, and the 20 s limit
    // lets the worker go on when a test fails before it opens the gate.
    bool run(RixClient&) override
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
        return true;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Guards both flags, which the worker and the test thread use.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

class RixClientNet : public krentest::WebClientTest {
protected:
    void start(json script, WebPeer::Trust trust = WebPeer::Trust::Trusted) { startPeer(script, trust); }

    kren::framework::Option& option() { return owner.context->getOption(); }

    // True means only that the login job ended, not that the login succeeded: a refused login
    // returns true as well, so tests look at isLoggedIn or the events for the outcome. The end
    // events are counted before the job is queued, so that neither an earlier job's end is taken
    // for this one nor a very quick end missed.
    bool login(LoginParam param = {})
    {
        const size_t ended = owner.count<EndRixJobEvent>();
        client->queueLoginJob(param);
        return owner.waitForCount<EndRixJobEvent>(ended + 1);
    }
    json sent(size_t index) { return sentEnvelope(index); }
};

TEST_F(RixClientNet, ApiRequestBytesCarryTheSessionAndTheNumberOfTheLastReply)
{
    start(json::array({ loginReply(7), accepted(json::object(), 8) }));
    ASSERT_TRUE(login());
    ASSERT_EQ(client->getPlayerId(), 123u);
    // A method whose reply needs no handling: the empty reply body is all it gets.
    ASSERT_TRUE(callApi("removeFollow"));

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"], "/game/quorvane/main/app");
    EXPECT_EQ(requests[1]["signature"], "ok");
    // The req value is read from the envelope that was sent and put into the expected text, so its
    // place is checked but not its content.
    const std::string req = sent(1)["header"]["req"];
    // The JSON library writes object members in alphabetical order and without spaces, which makes
    // an exact text comparison possible. The number is 7, from the login reply; the 8 of this
    // request's own reply is kept for the next one.
    EXPECT_EQ(requests[1]["body"].get<std::string>(),
        R"({"body":{},"header":{"method":"removeFollow","no":7,"playerid":"123","req":")" + req
            + R"(","token":"tok"}})");
    EXPECT_EQ(requests[1]["content_type"], "application/json");
    EXPECT_EQ(client->getSequenceNumber(), 8);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(RixClientNet, AccountRequestHeaderHoldsNumberPlatformAndSignature)
{
    start(json::array({ loginReply(7) }));
    ASSERT_TRUE(login());
    const json header = sent(0)["header"];
    // An API header has five members, as in the test above; the login's has three.
    ASSERT_EQ(header.size(), 3u) << header.dump();
    // No reply has come yet, so the count starts from 0.
    EXPECT_EQ(header["no"], 0);
    EXPECT_EQ(header["platform"], "pc");
    EXPECT_EQ(peer->requests()[0]["signature"], "ok");
    // The reply's server time reached the game context.
    EXPECT_EQ(owner.context->nowSeconds(), 500);
}

TEST_F(RixClientNet, RefusedReplyKeepsTheNumberAndAnAcceptedOneReplacesIt)
{
    // The refused reply carries the number 99 so that taking it over by mistake would show. The
    // four requests therefore carry 0, 7, 7 and 42, and the last reply leaves 43.
    start(json::array({ loginReply(7),
        { { "json", { { "header", { { "status", 3 }, { "no", 99 } } }, { "body", { { "code", 5 } } } } } },
        accepted(json::object(), 42), accepted(json::object(), 43) }));
    ASSERT_TRUE(login());
    ASSERT_TRUE(callApi("appendFollow", { { "pid", "5" } }));
    ASSERT_TRUE(callApi("appendFollow", { { "pid", "5" } }));
    ASSERT_TRUE(callApi("removeFollow", { { "pid", "5" } }));

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(sent(1)["header"]["no"], 7);
    EXPECT_EQ(sent(2)["header"]["no"], 7);
    EXPECT_EQ(sent(3)["header"]["no"], 42);
    for (const auto& request : requests)
        EXPECT_EQ(request["signature"], "ok") << request.dump();
    const auto errors = owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    // For a refusal the code is the header's status, 3, and the detail is the code in the body, 5.
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 3, 5));
    EXPECT_EQ(client->getSequenceNumber(), 43);
}

TEST_F(RixClientNet, TransportFailureClosesTheConnectionAndDropsTheQueue)
{
    start(json::array({ loginReply(7), { { "drop", true } } }));
    ASSERT_TRUE(login());
    // With the worker held in the gate, both API jobs are in the queue before the first one fails.
    // Otherwise the second could be queued after the failure and be sent like a new request.
    auto gate = std::make_shared<GateJob>();
    client->pushJob(gate);
    const auto failing = queueApi("getFollow");
    const auto dropped = queueApi("getRanking");
    gate->release();
    ASSERT_TRUE(waitEnded(failing));
    // The dropped job gets no end event, so waiting for that would time out; the test waits for
    // the client to become idle instead.
    ASSERT_TRUE(qvtest::waitFor([&] { return !client->isBusy(); }));

    EXPECT_EQ(owner.closes.load(), 1);
    // The login and the failing request reached the peer; the dropped one did not.
    EXPECT_EQ(peer->requests().size(), 2u);
    const auto errors = owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(2, 0, 0));
    for (const auto& ended : owner.all<EndRixJobEvent>())
        EXPECT_NE(ended->job, dropped);
}

// Each reply that is not accepted gives exactly one error event with its record.
TEST_F(RixClientNet, EveryFailingReplyPostsOneErrorEvent)
{
    // The record holds the error event's kind, code and detail, and closes is how often the owner
    // is told to close the connection.
    struct Case {
        const char* name;
        json reply;
        std::tuple<int, int, int> record;
        std::string message;
        std::string title;
        int closes;
    };
    // The maintenance message is itself JSON in a text member, from which title and body are
    // taken. The refusal's plain "no" comes through unchanged with an empty title.
    const json notice = { { "message_title", "点検" }, { "message_body", "本日は点検です" } };
    // A status other than 0 becomes the code, with the body's code as detail. A member of the
    // wrong type or a text that does not parse gives code 9 with detail 0. The empty reply counts
    // as a transport failure of kind 2 and is the one case that closes the connection.
    const std::vector<Case> cases = {
        { "maintenance",
            { { "json",
                { { "header", { { "status", 2 } } },
                    { "body", { { "code", 12 }, { "message", notice.dump() } } } } } },
            { 0, 2, 12 }, "本日は点検です", "点検", 0 },
        { "refusal",
            { { "json",
                { { "header", { { "status", 4 } } }, { "body", { { "code", 1 }, { "message", "no" } } } } } },
            { 0, 4, 1 }, "no", "", 0 },
        { "text status", { { "json", { { "header", { { "status", "0" } } }, { "body", json::object() } } } },
            { 0, 9, 0 }, "", "", 0 },
        { "text sequence", { { "json", { { "header", { { "status", 0 }, { "no", "8" } } } } } }, { 0, 9, 0 },
            "", "", 0 },
        { "text time", { { "json", { { "header", { { "status", 0 }, { "time", "now" } } } } } }, { 0, 9, 0 },
            "", "", 0 },
        { "not json", { { "text", "<html>" } }, { 0, 9, 0 }, "", "", 0 },
        { "the peer's maintenance notice",
            { { "maintenance", { { "message_title", "工事" }, { "message_body", "夜まで" } } },
                { "code", 3 } },
            { 0, 2, 3 }, "夜まで", "工事", 0 },
        { "empty", { { "text", "" } }, { 2, 0, 0 }, "", "", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This runs before anything was started in the first round, and the test framework calls
        // it once more after the last, so TearDown has to cope with both.
        TearDown();
        owner.closes = 0;
        start(json::array({ loginReply(7), c.reply }));
        ASSERT_TRUE(login());
        ASSERT_TRUE(callApi("getNote"));
        const auto errors = owner.all<ErrorEvent>();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), c.record);
        EXPECT_EQ(errors[0]->message, c.message);
        EXPECT_EQ(errors[0]->title, c.title);
        EXPECT_EQ(owner.closes.load(), c.closes);
        // The login's 7 stays in every case, also where the failing reply had a number member of
        // its own.
        EXPECT_EQ(client->getSequenceNumber(), 7);
    }
}

TEST_F(RixClientNet, ReplyTableRoutesByMethod)
{
    // One reply for each call below, in the same order; the fourth holds the payment status and
    // the last has an empty body on purpose.
    start(json::array({ loginReply(7), accepted(json::object(), 8), accepted(json::object(), 9),
        accepted({ { "status", 4 } }, 10), accepted(json::object(), 11), accepted(json::object(), 12) }));
    ASSERT_TRUE(login());
    owner.clearEvents();

    ASSERT_TRUE(callApi("setShopMarker", { { "marker", 5 } }));
    EXPECT_EQ(owner.eventCount(), 2u); // the marker event and the job's end
    const auto generic = owner.all<kren::event::Event>();
    ASSERT_EQ(generic.size(), 1u);
    EXPECT_EQ(generic[0]->kind, kren::event::Event::markerReply);

    owner.clearEvents();
    ASSERT_TRUE(callApi("appendFollow", { { "pid", "5" } }));
    // The only event is the job's end: an accepted appendFollow reply posts nothing of its own.
    EXPECT_EQ(owner.eventCount(), 1u);

    owner.clearEvents();
    ASSERT_TRUE(callApi("checkShopOrder", { { "payment_id", "P-1" } }));
    const auto status = owner.all<kren::event::PaymentStatusEvent>();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]->status, 4);

    owner.clearEvents();
    // Cleared first, so that the true seen afterwards can only come from the linkVoskid reply.
    option().hasVoskId = false;
    ASSERT_TRUE(callApi("linkVoskid"));
    EXPECT_TRUE(option().hasVoskId.load());
    EXPECT_EQ(owner.count<kren::event::VoskIdLinkEvent>(), 1u);

    // A checkShopOrder reply without its status is unreadable.
    owner.clearEvents();
    ASSERT_TRUE(callApi("checkShopOrder", { { "payment_id", "P-2" } }));
    const auto errors = owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 9, 0));
    EXPECT_EQ(owner.count<kren::event::PaymentStatusEvent>(), 0u);
}

TEST_F(RixClientNet, LogoutReplyEndsTheSessionAndLaterApiJobsStayUnsent)
{
    start(json::array({ loginReply(7), accepted(json::object(), 8) }));
    ASSERT_TRUE(login());
    // Without forgetting, the reset sends a logout request and the session lasts until its reply
    // is handled, hence the wait.
    client->reset(false);
    ASSERT_TRUE(qvtest::waitFor([&] { return !client->isLoggedIn(); }));
    EXPECT_EQ(sent(1)["header"]["method"], "logout");

    const auto job = queueApi("getNote");
    ASSERT_TRUE(waitEnded(job));
    // Still the login and the logout only: the job ends normally, with neither a request nor an
    // error event.
    EXPECT_EQ(peer->requests().size(), 2u);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(RixClientNet, ResetForgettingDropsTheSessionAtOnceWithoutARequest)
{
    start(json::array({ loginReply(7) }));
    ASSERT_TRUE(login());
    client->reset(true);
    // Checked without waiting, because this form of the reset must end the session before it
    // returns.
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_TRUE(client->getServerPublicKey().empty());
    // The token text outlives the session, unlike the server key, so a token that is not empty
    // does not mean the client is logged in.
    EXPECT_EQ(client->getToken(), "tok");
    // Once the client is idle, a logout request sent by mistake would already be in the peer's
    // list.
    ASSERT_TRUE(qvtest::waitFor([&] { return !client->isBusy(); }));
    EXPECT_EQ(peer->requests().size(), 1u);
}

TEST_F(RixClientNet, SessionClockCountsRepliesSinceTheResetAndKeepsTheLastServerTime)
{
    // The three entries answer the login, the first getNote, which is dropped, and the second
    // getNote, whose time is 2500.
    start(json::array({ loginReply(7), { { "drop", true } }, accepted(json::object(), 9, 2500) }));
    EXPECT_FALSE(client->hasReplySinceReset());
    EXPECT_EQ(client->getServerTime(), 0);
    ASSERT_TRUE(login());
    EXPECT_TRUE(client->hasReplySinceReset());
    EXPECT_EQ(client->getServerTime(), 500);

    client->clearSession();
    EXPECT_FALSE(client->hasReplySinceReset());
    EXPECT_EQ(client->getServerTime(), 500) << "the last time record outlives the reset";
    // The value comes from a running clock, so only a wide range is checked.
    EXPECT_GE(client->secondsSinceReset(), 0);
    EXPECT_LT(client->secondsSinceReset(), 60);

    // A request that gets no answer is no reply.
    ASSERT_TRUE(callApi("getNote"));
    EXPECT_FALSE(client->hasReplySinceReset());
    ASSERT_TRUE(callApi("getNote"));
    EXPECT_TRUE(client->hasReplySinceReset());
    EXPECT_EQ(client->getServerTime(), 2500);
}

TEST_F(RixClientNet, BodyThatIsNotUtf8IsSignedAsItIsSent)
{
    start(json::array({ loginReply(7), accepted(json::object(), 8) }));
    ASSERT_TRUE(login());
    // Neither 0xff nor 0xfe can occur in UTF-8. Each is replaced by U+FFFD, the three bytes ef bf
    // bd, so the signature has to be made over the text after this replacement or the peer's check
    // would fail.
    ASSERT_TRUE(callApi("editUserInfo", { { "comment", std::string("a\xff\xfe") } }));
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["signature"], "ok");
    EXPECT_EQ(sent(1)["body"]["comment"], "a\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(RixClientNet, PurchaseCompletionPostsTheWaitingLoginWithItsPurchaseFieldsCleared)
{
    start(json::array({ loginReply(7), accepted(json::object(), 8), accepted(json::object(), 9) }));
    ASSERT_TRUE(login());
    owner.clearEvents();
    LoginParam param;
    param.token = "kept";
    param.purchaseUpdate = true;
    param.purchaseUserId = "buyer";
    param.purchaseUserData = "data";
    // The login given here is held back until the purchase request is answered. Only the two
    // purchase fields go to the service; the token stays with the waiting login and comes back in
    // its event.
    client->updatePurchaseUserId(param);
    ASSERT_TRUE(owner.waitForCount<EndRixJobEvent>(1));
    EXPECT_EQ(sent(1)["body"], json({ { "purchase_userdata", "data" }, { "purchase_userid", "buyer" } }));
    const auto logins = owner.all<LoginEvent>();
    ASSERT_EQ(logins.size(), 1u);
    // The player is that of the running session, since the reply to this request has an empty
    // body.
    EXPECT_EQ(logins[0]->playerId, 123u);
    EXPECT_TRUE(logins[0]->ok);
    EXPECT_EQ(logins[0]->login->token, "kept");
    // The purchase fields are emptied before the login is handed on, so whoever handles the event
    // does not see the purchase as still to be reported.
    EXPECT_FALSE(logins[0]->login->purchaseUpdate);
    EXPECT_TRUE(logins[0]->login->purchaseUserId.empty());
    EXPECT_TRUE(logins[0]->login->purchaseUserData.empty());

    // A second reply finds nothing waiting.
    ASSERT_TRUE(callApi("updatePurchaseUserId"));
    EXPECT_EQ(owner.count<LoginEvent>(), 1u);
}

// A client whose constants differ from the web service's is refused, not answered.
TEST_F(RixClientNet, ARequestSignedWithAnotherKeyIsRefused)
{
    // Calls the base fixture directly, because start has no parameter for changing the settings.
    startPeer(json::array({ loginReply(7) }), WebPeer::Trust::Trusted,
        [](RixSettings& settings) { settings.applicationKey = "not-the-key-the-service-knows-000"; });
    ASSERT_TRUE(login());
    EXPECT_FALSE(client->isLoggedIn());
    ASSERT_EQ(peer->requests().size(), 1u);
    EXPECT_EQ(peer->requests()[0]["verdict"], "bad signature");
    const auto errors = owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    // The peer answers a bad signature with a readable refusal, status 1 and code 101, so this is
    // an error of kind 0 and the connection is not closed.
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 1, 101));
    EXPECT_EQ(owner.count<LoginEvent>(), 0u);
    EXPECT_EQ(owner.closes.load(), 0);
}

TEST_F(RixClientNet, UntrustedPeerFailsWithOneTransportError)
{
    start(json::array({ loginReply(7) }), WebPeer::Trust::Untrusted);
    ASSERT_TRUE(login());
    EXPECT_FALSE(client->isLoggedIn());
    // The TLS handshake fails before any HTTP request is sent, so the peer records nothing and the
    // error is the same as for a dropped connection.
    EXPECT_EQ(peer->requests().size(), 0u);
    const auto errors = owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(2, 0, 0));
    EXPECT_EQ(owner.count<LoginEvent>(), 0u);
}

// --- account requests and login

TEST_F(RixClientNet, NoAccountAndNoTokenMakesAnAccountFirst)
{
    start(json::array({ accepted({ { "aid", "501" }, { "scode", "fresh-code" } }, 3), loginReply(4) }));
    // A stored id of 0 together with an empty token is what makes the login ask for a new account
    // first.
    option().accessId = 0;
    option().securityCode = "";
    ASSERT_TRUE(login());

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/game/quorvane/main/newgame");
    EXPECT_EQ(sent(0)["body"], json::object());
    EXPECT_EQ(requests[1]["path"], "/game/quorvane/main/login");
    // The number 3 comes from the account reply: both requests share one sequence.
    EXPECT_EQ(sent(1)["header"]["no"], 3);
    const json body = sent(1)["body"];
    // The service sent the id as the text "501"; the login sends it back as a number.
    EXPECT_TRUE(body["aid"].is_number_unsigned());
    EXPECT_EQ(body["aid"], 501);
    EXPECT_EQ(body["scode"], "fresh-code");
    EXPECT_EQ(body["machineid"], "MID-1");
    EXPECT_EQ(body["version"], "2.05.00.009");
    EXPECT_EQ(option().accessId.load(), 501u);
    EXPECT_EQ(option().securityCode.get(), "fresh-code");

    const auto logins = owner.all<LoginEvent>();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]->playerId, 123u);
    EXPECT_EQ(logins[0]->login->mode, 1);
    // The login reply has no member that says so; the flag comes from the account having just been
    // made.
    EXPECT_TRUE(logins[0]->login->newAccount);
    EXPECT_EQ(client->getToken(), "tok");
    EXPECT_EQ(client->getServerPublicKey(), "game server key");
}

TEST_F(RixClientNet, LoginModesChooseTheAddressAndTheBody)
{
    struct Case {
        const char* name;
        std::string token;
        bool fresh;
        bool force;
        int mode;
        const char* path;
        json body; // the members beside osfamily, machineid and version
    };
    // An empty token gives mode 2, where force is not sent even when it is set. A token gives mode
    // 4 with the stored account and mode 3 for a fresh login, which sends the id and code as empty
    // texts.
    const std::vector<Case> cases = {
        { "stored account, force ignored", "", false, true, 2, "/main/login",
            { { "aid", 77 }, { "scode", "sc" } } },
        { "token with the stored account", "T1", false, true, 4, "/main/loginvosk",
            { { "aid", 77 }, { "scode", "sc" }, { "token", "T1" }, { "force", 1 } } },
        { "token, fresh", "T2", true, false, 3, "/main/loginvosk",
            { { "aid", "" }, { "scode", "" }, { "token", "T2" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Every case gets the account 900 in its reply, so the stored id shows at the end whether
        // it was taken over.
        start(json::array({ loginReply(7, { { "aid", "900" }, { "scode", "s9" } }) }));
        LoginParam param;
        param.token = c.token;
        param.fresh = c.fresh;
        param.force = c.force;
        ASSERT_TRUE(login(param));
        ASSERT_EQ(peer->requests().size(), 1u);
        EXPECT_EQ(peer->requests()[0]["path"], std::string("/game/quorvane") + c.path);
        json body = sent(0)["body"];
        EXPECT_EQ(body["version"], "2.05.00.009");
        // With the common members removed, the rest must match exactly, so a force member that
        // should not be there also fails the case.
        body.erase("osfamily");
        body.erase("machineid");
        body.erase("version");
        EXPECT_EQ(body, c.body);
        const auto logins = owner.all<LoginEvent>();
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0]->login->mode, c.mode);
        EXPECT_FALSE(logins[0]->login->newAccount);
        // Only the token login without an account takes the account of the reply.
        EXPECT_EQ(option().accessId.load(), c.mode == 3 ? 900u : 77u);
    }
}

TEST_F(RixClientNet, LinkFlagFollowsTheReplyOrTheToken)
{
    struct Case {
        std::string token;
        json link; // null: no member
        bool expected;
    };
    // A link member in the reply decides, as a number or as a boolean, even against a token: "T"
    // with 0 gives false. Without the member, the flag says whether the login had a token.
    const std::vector<Case> cases = {
        { "T", nullptr, true },
        { "", nullptr, false },
        { "T", 0, false },
        { "", 0, false },
        { "", 1, true },
        { "", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token + " link " + c.link.dump());
        TearDown();
        json extra = json::object();
        // Null leaves the member out altogether; it is not sent as a JSON null.
        if (!c.link.is_null())
            extra["link"] = c.link;
        start(json::array({ loginReply(7, extra) }));
        // Starts from the opposite value, so a login that left the flag alone would fail every
        // case.
        option().hasVoskId = !c.expected;
        LoginParam param;
        param.token = c.token;
        ASSERT_TRUE(login(param));
        ASSERT_EQ(owner.count<LoginEvent>(), 1u);
        EXPECT_EQ(option().hasVoskId.load(), c.expected);
    }
}

TEST_F(RixClientNet, LoginTakesTheKeyFromTheReplyOnlyWithoutAKeyFile)
{
    // This reply has no key, so the key file's text is used; its new member alone marks the
    // account as new.
    start(json::array({ loginReply(7, { { "new", 1 } }) }));
    ASSERT_TRUE(login());
    EXPECT_EQ(client->getServerPublicKey(), "game server key");
    EXPECT_TRUE(owner.all<LoginEvent>().at(0)->login->newAccount);

    TearDown();
    // With no key file the key must come from the reply, which carries the PEM text in base64; the
    // client keeps it decoded.
    owner.keyFile.clear();
    const std::string pem = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    start(json::array({ loginReply(7,
        { { "key",
            kren::server::base64Encode(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()) } }) }));
    ASSERT_TRUE(login());
    EXPECT_EQ(client->getServerPublicKey(), pem);
}

// A reply that lacks what the login needs ends it like a failed request: one unreadable-reply
// event, no login event, no session.
TEST_F(RixClientNet, UnreadableLoginReplyEndsTheLogin)
{
    struct Case {
        const char* name;
        json reply;
        std::string keyFile;
    };
    // Every reply here has an accepted header, so only the body or the key can fail. The pid must
    // be decimal text that fits 32 bits: 4294967296 is 2^32, one too many, and the number 123 is
    // refused for its type.
    const std::vector<Case> cases = {
        { "pid not decimal", accepted({ { "pid", "12x" }, { "transaction_id", "t" } }, 7), "k" },
        { "pid too large", accepted({ { "pid", "4294967296" }, { "transaction_id", "t" } }, 7), "k" },
        { "pid a number", accepted({ { "pid", 123 }, { "transaction_id", "t" } }, 7), "k" },
        { "no token", accepted({ { "pid", "123" } }, 7), "k" },
        { "no key and no key file", loginReply(7), "" },
        { "link a text", loginReply(7, { { "link", "1" } }), "k" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // A key is at hand in all cases but the one about the missing key, so that the lack of one
        // does not hide the fault under test.
        owner.keyFile = c.keyFile;
        start(json::array({ c.reply }));
        ASSERT_TRUE(login());
        EXPECT_FALSE(client->isLoggedIn());
        EXPECT_EQ(owner.count<LoginEvent>(), 0u);
        const auto errors = owner.all<ErrorEvent>();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 9, 0));
        // The stored account must survive a login that could not be read.
        EXPECT_EQ(option().accessId.load(), 77u);
    }
}

TEST_F(RixClientNet, FailedNewAccountEndsTheLoginBeforeTheLoginRequest)
{
    // The second reply is there to be left over: a login sent after the failed account request
    // would use it and raise the request count to 2.
    start(json::array({ { { "json", { { "header", { { "status", 5 } } }, { "body", { { "code", 2 } } } } } },
        loginReply(7) }));
    option().accessId = 0;
    ASSERT_TRUE(login());
    EXPECT_EQ(peer->requests().size(), 1u);
    EXPECT_EQ(owner.count<LoginEvent>(), 0u);
    EXPECT_EQ(owner.count<ErrorEvent>(), 1u);
    EXPECT_EQ(option().accessId.load(), 0u);
}

TEST_F(RixClientNet, MigrationCodeIsAskedForAndUsed)
{
    start(json::array({ accepted({ { "mcode", "MC-1" }, { "expire", -1 } }, 3),
        accepted({ { "aid", "600" }, { "scode", "s6" } }, 4) }));
    // The migration calls return their result directly and need no login before them, so there is
    // no end event to wait for.
    const auto [code, expiry] = client->getMigrationCode(77, "sc");
    EXPECT_EQ(code, "MC-1");
    EXPECT_EQ(expiry, -1);
    EXPECT_EQ(peer->requests()[0]["path"], "/game/quorvane/main/getmcode");
    // The id goes out as text here, while the login request sends it as a number.
    EXPECT_EQ(sent(0)["body"], json({ { "aid", "77" }, { "scode", "sc" } }));
    EXPECT_EQ(peer->requests()[0]["signature"], "ok");

    // Set first to show that taking over another account clears the link flag.
    option().hasVoskId = true;
    EXPECT_TRUE(client->useMigrationCode("MC-1"));
    EXPECT_EQ(peer->requests()[1]["path"], "/game/quorvane/main/usemcode");
    EXPECT_EQ(sent(1)["body"], json({ { "mcode", "MC-1" } }));
    EXPECT_EQ(sent(1)["header"]["no"], 3);
    EXPECT_EQ(option().accessId.load(), 600u);
    EXPECT_EQ(option().securityCode.get(), "s6");
    EXPECT_FALSE(option().hasVoskId.load());
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(RixClientNet, FailedMigrationRequestsLeaveTheAccount)
{
    // The first reply has a code but no expire, the second is a refusal, and the third is accepted
    // with an id that is not a plain decimal number.
    start(json::array({ accepted({ { "mcode", "MC-1" } }, 3),
        { { "json", { { "header", { { "status", 3 } } }, { "body", { { "code", 7 } } } } } },
        accepted({ { "aid", "-5" }, { "scode", "s" } }, 4) }));
    const auto [code, expiry] = client->getMigrationCode(77, "sc");
    // A reply with one member missing is given up as a whole: the code that did arrive is not
    // returned.
    EXPECT_EQ(code, "");
    EXPECT_EQ(expiry, 0);
    EXPECT_FALSE(client->useMigrationCode("bad"));
    EXPECT_FALSE(client->useMigrationCode("worse"));
    EXPECT_EQ(option().accessId.load(), 77u);
    const auto errors = owner.all<ErrorEvent>();
    // One event for each failed call, in call order; the unreadable replies give code 9 and the
    // refusal its own status and code.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 9, 0));
    EXPECT_EQ(std::tie(errors[1]->kind, errors[1]->code, errors[1]->detail), std::make_tuple(0, 3, 7));
    EXPECT_EQ(std::tie(errors[2]->kind, errors[2]->code, errors[2]->detail), std::make_tuple(0, 9, 0));
}

} // namespace
