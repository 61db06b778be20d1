// The web-service worker on its thread: stopping with a logout and with a request that retries, a
// job that throws, a picture that does not arrive, and synchronous account requests on another
// thread while the worker sends (the peer checks that every request carries the number of the reply
// before it and is signed with it).

#include "../client/web/FakeRixOwner.h"
#include "../net/WebPeer.h"

#include "kren/event/EndRixJobEvent.h"
#include "kren/event/LoginEvent.h"
#include "kren/event/WebImageEvent.h"
#include "kren/server/Curl.h"

#include "ClosedPort.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

using kren::client::LoginParam;
using kren::client::RixClient;
using kren::client::RixJob;
using kren::client::RixSettings;
using kren::event::EndRixJobEvent;
using kren::event::ErrorEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// Builds one scripted reply for the peer: the given body plus code 0, under a header whose status
// is 0 and whose "no" is the number the client's next request has to carry. The body must be an
// object (an empty one will do), since a key is written into it; it is taken by value, so the
// caller's json stays as it was.
json accepted(json body, int no)
{
    body["code"] = 0;
    return { { "json", { { "header", { { "status", 0 }, { "no", no } } }, { "body", body } } } };
}

json loginReply(int no)
{
    return accepted({ { "pid", "123" }, { "transaction_id", "tok" } }, no);
}

using qvtest::closedPort;

class ThrowingJob : public RixJob {
public:
    bool run(RixClient&) override { throw std::runtime_error("broken job"); }
};

// The counter is atomic because the worker increments it while the test thread reads it.
class CountingJob : public RixJob {
public:
    bool run(RixClient&) override
    {
        ++runs;
        return true;
    }
    std::atomic<int> runs { 0 };
};

// The client is built on a reference to the owner, so the owner is declared first and outlives it.
struct Fixture {
    explicit Fixture(const RixSettings& settings, const std::string& base)
        : client(std::make_unique<RixClient>(owner, settings))
    {
        owner.client = client.get();
        client->setBaseAddress(base);
        owner.context->getOption().accessId = 77;
        owner.context->getOption().securityCode = "sc";
    }
    ~Fixture()
    {
        // The worker stops before the recorded events are cleared, and the client goes last, while
        // the owner it refers to still exists.
        static_cast<tov::thread::Thread&>(*client).stop();
        owner.clearEvents();
        client.reset();
    }
    // True means that the login job ended within the wait, not that the login succeeded; tests
    // that need a session check isLoggedIn() themselves.
    bool login()
    {
        // Counted before queueing: a fast worker could otherwise end the job first, and the wait
        // would be for an event that never comes.
        const size_t ended = owner.count<EndRixJobEvent>();
        client->queueLoginJob(LoginParam());
        return owner.waitForCount<EndRixJobEvent>(ended + 1);
    }
    krentest::FakeRixOwner owner;
    std::unique_ptr<RixClient> client;
};

TEST(RixWorkerThread, StopWhileLoggedInSendsOneLogoutThenJoins)
{
    WebPeer peer(json::array({ loginReply(7), accepted(json::object(), 8) }),
        RixSettings::defaults().applicationKey, WebPeer::Trust::Trusted, krentest::sessionArgument());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Fixture f(krentest::testSettings(peer.caFile(), std::chrono::milliseconds(2000)), peer.url(""));
    ASSERT_TRUE(f.login());
    ASSERT_TRUE(f.client->isLoggedIn());

    f.client->stop();
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(json::parse(requests[1]["body"].get<std::string>())["header"]["method"], "logout");
    EXPECT_EQ(requests[1]["signature"], "ok");
    EXPECT_FALSE(f.client->isLoggedIn());
    EXPECT_FALSE(f.client->isBusy());
}

// With a retry window of half a minute, stopping still ends soon: the pause between attempts is
// cut short, and the queue behind the request is dropped.
TEST(RixWorkerThread, StopDoesNotWaitForRetries)
{
    // Nothing listens on this port, so each attempt fails at once and the login job stays in its
    // retry window.
    const std::string base = "https://127.0.0.1:" + std::to_string(closedPort());
    Fixture f(krentest::testSettings("", std::chrono::seconds(30)), base);
    auto counted = std::make_shared<CountingJob>();
    f.client->queueLoginJob(LoginParam());
    f.client->pushJob(counted);
    // One job left in the queue and a busy worker mean that the login has been taken and the
    // counting job is behind it. Stopping earlier might not meet a running request at all.
    ASSERT_TRUE(qvtest::waitFor([&] { return f.client->queuedJobCount() == 1 && f.client->isBusy(); }));

    const auto begin = std::chrono::steady_clock::now();
    f.client->stop();
    // Ten seconds leaves room for a slow machine yet is well short of the 30-second window, so
    // sitting out the retries would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(counted->runs.load(), 0);
    const auto errors = f.owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    // The interrupted login is reported as a single error, and no login event follows it.
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(2, 0, 0));
    EXPECT_EQ(f.owner.count<kren::event::LoginEvent>(), 0u);
}

TEST(RixWorkerThread, DestroyingDoesNotWaitForRetries)
{
    const std::string base = "https://127.0.0.1:" + std::to_string(closedPort());
    // The fixture is not used here because its destructor stops the thread first; this test needs
    // the client's own destruction to end the retries.
    krentest::FakeRixOwner owner;
    auto client = std::make_unique<RixClient>(owner, krentest::testSettings("", std::chrono::seconds(30)));
    client->setBaseAddress(base);
    client->queueLoginJob(LoginParam());
    ASSERT_TRUE(qvtest::waitFor([&] { return client->queuedJobCount() == 0 && client->isBusy(); }));
    const auto begin = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

TEST(RixWorkerThread, ThrowingJobPostsOneUnreadableErrorAndTheWorkerGoesOn)
{
    // Neither job sends a request, so the address is never contacted.
    Fixture f(RixSettings::defaults(), "https://127.0.0.1:1");
    auto thrower = std::make_shared<ThrowingJob>();
    auto counted = std::make_shared<CountingJob>();
    f.client->pushJob(thrower);
    f.client->pushJob(counted);
    // The job that throws also gets its end event, so two are expected, in the order the jobs were
    // pushed.
    ASSERT_TRUE(f.owner.waitForCount<EndRixJobEvent>(2));
    EXPECT_EQ(counted->runs.load(), 1);
    const auto ended = f.owner.all<EndRixJobEvent>();
    EXPECT_EQ(ended[0]->job, thrower);
    EXPECT_EQ(ended[1]->job, counted);
    const auto errors = f.owner.all<ErrorEvent>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::tie(errors[0]->kind, errors[0]->code, errors[0]->detail), std::make_tuple(0, 9, 0));
}

TEST(RixWorkerThread, PictureThatDoesNotArrivePostsOnlyTheJobEnd)
{
    Fixture f(RixSettings::defaults(), "https://127.0.0.1:1");
    f.client->queueWebImageJob("key", "http://127.0.0.1:" + std::to_string(closedPort()) + "/a.png");
    // A file address gives no picture either, even for a file that normally exists on the system.
    f.client->queueWebImageJob("other", "file:///etc/passwd");
    ASSERT_TRUE(f.owner.waitForCount<EndRixJobEvent>(2));
    EXPECT_EQ(f.owner.count<kren::event::WebImageEvent>(), 0u);
    // Two events in total are the two job ends, which also rules out an error event for either
    // picture.
    EXPECT_EQ(f.owner.eventCount(), 2u);
}

TEST(RixWorkerThread, ApiJobWithoutSessionIsDroppedUnsent)
{
    // The script is empty because no request should reach the peer: the client has not logged in.
    WebPeer peer(json::array(), RixSettings::defaults().applicationKey);
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Fixture f(krentest::testSettings(peer.caFile(), std::chrono::milliseconds(2000)), peer.url(""));
    const auto job = f.client->queueCurlJob(f.client->buildRequest(peer.url("/main/app"), "getNote"));
    ASSERT_TRUE(f.owner.waitForCount<EndRixJobEvent>(1));
    EXPECT_EQ(f.owner.all<EndRixJobEvent>()[0]->job, job);
    EXPECT_EQ(f.owner.eventCount(), 1u);
    EXPECT_TRUE(peer.requests().empty());
}

// Requests from the worker and from another thread go out one at a time: each carries the number
// the reply before it gave and is signed with it.
TEST(RixWorkerThread, SynchronousRequestsAndWorkerJobsKeepOneSequence)
{
    constexpr int kJobs = 12;
    constexpr int kCodes = 6;
    json script = json::array({ loginReply(100) });
    // The login reply gives 100, and the 12 + 6 replies after it give 101 to 118. Which thread
    // gets which reply depends on timing.
    for (int i = 1; i <= kJobs + kCodes; ++i) {
        // Every reply serves both kinds of request.
        script.push_back(accepted({ { "mcode", "M" }, { "expire", 60 } }, 100 + i));
    }
    WebPeer peer(
        script, RixSettings::defaults().applicationKey, WebPeer::Trust::Trusted, krentest::sessionArgument());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    Fixture f(krentest::testSettings(peer.caFile(), std::chrono::milliseconds(2000)), peer.url(""));
    ASSERT_TRUE(f.login());

    for (int i = 0; i < kJobs; ++i) {
        auto request = f.client->buildRequest(peer.url("/main/app"), "appendFollow");
        request->request()["body"] = { { "pid", std::to_string(i) } };
        f.client->queueCurlJob(request);
    }
    // A plain int is enough: the other thread alone writes it, and it is read after the join.
    int codes = 0;
    std::thread other([&] {
        for (int i = 0; i < kCodes; ++i)
            codes += f.client->getMigrationCode(77, "sc").first == "M" ? 1 : 0;
    });
    other.join();
    // One login and twelve queued jobs make 13 end events; the synchronous requests are not
    // counted among them.
    ASSERT_TRUE(f.owner.waitForCount<EndRixJobEvent>(1 + kJobs));
    EXPECT_EQ(codes, kCodes);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), size_t(1 + kJobs + kCodes));
    for (size_t i = 1; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i]["signature"], "ok");
        // Request 0 is the login. Request 1 must carry 100, from the login reply, and request 18
        // must carry 117, whichever thread sent it. Two requests in flight together would repeat a
        // number.
        EXPECT_EQ(json::parse(requests[i]["body"].get<std::string>())["header"]["no"], 100 + int(i) - 1);
    }
    // The last reply's number, 118, stays with the client for its next request.
    EXPECT_EQ(f.client->getSequenceNumber(), 100 + kJobs + kCodes);
    EXPECT_EQ(f.owner.count<ErrorEvent>(), 0u);
}

} // namespace
