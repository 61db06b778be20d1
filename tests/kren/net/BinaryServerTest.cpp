// The binary server over the process-wide cache client, against the scripted peer.

#include "kren/server/BinaryServer.h"

#include "CachePeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using bincache::Binary;
using bincache::Key;
using kren::server::BinaryServer;
using nlohmann::json;

// Checks how BinaryServer accepts, refuses, orders and logs requests by recording each callback
// together with the thread it ran on. A running server delivers on a thread of its own, so the
// records are kept under a mutex and the tests wait for a count before they read them. A server
// that is not running answers at once on the caller's thread with -1. The usual order is begin,
// waitStarted, requests, stop, and a stopped server can begin again.
struct Delivery {
    std::int32_t result;
    Key key;
    std::size_t size; // blob bytes, 0 without a blob
    std::thread::id thread;
    std::vector<std::uint8_t> data;
};

// Collects callbacks from whichever thread runs them.
class Deliveries {
public:
    // The callback keeps a pointer to this object, which must therefore outlive each accepted
    // request. One object can serve many requests, and its list shows the order in which the
    // callbacks ran.
    BinaryServer::Callback callback()
    {
        return [this](std::int32_t result, const Key& key, std::shared_ptr<Binary> blob) {
            std::lock_guard lock(m_mutex);
            // The thread id is taken inside the callback, so it names the delivering thread. A
            // null blob and an empty one both give size 0.
            m_list.push_back({ result, key, blob ? blob->data.size() : 0, std::this_thread::get_id(),
                blob ? blob->data : std::vector<std::uint8_t> {} });
        };
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_list.size();
    }
    // Returns a copy, so a test can walk the records without holding the lock.
    std::vector<Delivery> list() const
    {
        std::lock_guard lock(m_mutex);
        return m_list;
    }
    bool waitFor(std::size_t n) const
    {
        // Asks for at least n, so a surplus callback does not fail here; tests that care compare
        // the exact count.
        return qvtest::waitFor([&] { return count() >= n; }, std::chrono::seconds(20));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Delivery> m_list;
};

Key keyOf(std::uint32_t n)
{
    Key key;
    key.assign({ 'R', 'E', 'L', '\x03' }, n, 0, 7);
    return key;
}

// The seed shifts each byte, so blobs with different seeds differ at every index and one cannot be
// taken for the other.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return bytes;
}

TEST(BinaryServer, RefusesRequestsUntilItRuns)
{
    qvtest::CachePeer peer;
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<BinaryServer>("127.0.0.1", peer.port());
    Deliveries deliveries;
    // A refusal both returns false and runs the callback, so a caller must not report the failure
    // a second time on seeing false.
    EXPECT_FALSE(server->getData(keyOf(1), deliveries.callback()));
    EXPECT_FALSE(server->setData(keyOf(1), { 1, 2, 3 }, deliveries.callback()));
    // Refusals are answered at once, on the caller's thread.
    ASSERT_EQ(deliveries.count(), 2u);
    for (const Delivery& d : deliveries.list()) {
        EXPECT_EQ(d.result, -1);
        EXPECT_EQ(d.key, keyOf(1));
        EXPECT_EQ(d.size, 0u);
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(peer.received().empty());
    server->stop(); // not begun: nothing
}

TEST(BinaryServer, DeliversCompletionsOnItsThreadInOrder)
{
    qvtest::CachePeer peer;
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<BinaryServer>("127.0.0.1", peer.port());
    server->begin();
    ASSERT_TRUE(server->waitStarted());

    Deliveries deliveries;
    const auto first = pattern(3000, 1);
    const auto second = pattern(700, 2);
    // The five requests are queued without waiting in between. The gets can succeed only if the
    // sets before them have finished, so the data checks below also prove the order.
    EXPECT_TRUE(server->setData(keyOf(1), first, deliveries.callback()));
    EXPECT_TRUE(server->setData(keyOf(2), second, deliveries.callback()));
    EXPECT_TRUE(server->getData(keyOf(1), deliveries.callback()));
    EXPECT_TRUE(server->getData(keyOf(2), deliveries.callback()));
    // An empty set has nothing to send but still keeps its place in the queue, and its callback
    // comes last.
    EXPECT_TRUE(server->setData(keyOf(3), {}, deliveries.callback()));
    ASSERT_TRUE(deliveries.waitFor(5));

    const auto list = deliveries.list();
    const Key order[] = { keyOf(1), keyOf(2), keyOf(1), keyOf(2), keyOf(3) };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].key, order[i]) << i;
        EXPECT_EQ(list[i].result, 0) << i;
        EXPECT_NE(list[i].thread, std::this_thread::get_id()) << i;
        EXPECT_EQ(list[i].thread, list[0].thread) << "one binary-server thread";
    }
    // Entries 2 and 3 are the gets. Their keys equal those of entries 0 and 1, so the data is what
    // shows the blobs came back from the peer.
    EXPECT_EQ(list[2].data, first);
    EXPECT_EQ(list[3].data, second);
    // The empty set sent nothing: only the chunks of the two sets reached the peer.
    EXPECT_EQ(peer.indices(4).size(), 4u); // three chunks and one
    server->stop();
}

TEST(BinaryServer, BeginAndStopAreIdempotentAndRestartable)
{
    qvtest::CachePeer peer;
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<BinaryServer>("127.0.0.1", peer.port());
    Deliveries deliveries;
    server->begin();
    ASSERT_TRUE(server->waitStarted());
    server->begin(); // already begun: the same thread goes on
    EXPECT_TRUE(server->setData(keyOf(5), pattern(10, 5), deliveries.callback()));
    ASSERT_TRUE(deliveries.waitFor(1));
    server->stop();
    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(server->getData(keyOf(5), deliveries.callback()));
    // The refusal after the stop ran its callback inside getData, so no waiting is needed.
    ASSERT_EQ(deliveries.count(), 2u);
    EXPECT_EQ(deliveries.list()[1].result, -1);

    // A fresh cache client and thread.
    server->begin();
    ASSERT_TRUE(server->waitStarted());
    // The blob stored before the stop is still found, because the peer holds it and not the
    // server.
    EXPECT_TRUE(server->getData(keyOf(5), deliveries.callback()));
    ASSERT_TRUE(deliveries.waitFor(3));
    const auto list = deliveries.list();
    EXPECT_EQ(list[2].result, 0);
    EXPECT_EQ(list[2].data, pattern(10, 5));
    EXPECT_NE(list[2].thread, list[0].thread);
    server->stop();
}

TEST(BinaryServer, LogsEachFailedTaskOnce)
{
    qvtest::CachePeer peer;
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<BinaryServer>("127.0.0.1", peer.port());
    server->begin();
    ASSERT_TRUE(server->waitStarted());
    Deliveries deliveries;
    // Capturing starts once the server is up, so the log holds nothing but what the two tasks
    // write.
    testing::internal::CaptureStderr();
    server->setData(keyOf(8), pattern(100, 8), deliveries.callback()); // succeeds
    server->getData(keyOf(9), deliveries.callback()); // unknown: the peer refuses with -3
    // Kept in a variable and asserted after the capture has ended, so that a failure does not
    // leave stderr captured. The capture ends once both callbacks are counted, so the test counts
    // on the log line being written before the failed task's callback runs.
    const bool delivered = deliveries.waitFor(2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(delivered);
    server->stop();

    const std::string expected
        = "BinaryServer::getData(): result=-3, key=" + keyOf(9).toString() + ", data=0\n";
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
    // Preceded by the "%F %T" time stamp and a space.
    EXPECT_EQ(log.size() - expected.size(), 20u) << log;
}

TEST(BinaryServer, StopDeliversWhatItAcceptedWithAnError)
{
    qvtest::CachePeer peer(json { { "silent", true } });
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<BinaryServer>("127.0.0.1", peer.port());
    server->begin();
    ASSERT_TRUE(server->waitStarted());
    Deliveries deliveries;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(server->getData(keyOf(1), deliveries.callback()));
    EXPECT_TRUE(server->setData(keyOf(2), pattern(2000, 3), deliveries.callback()));
    // Once the peer has the request, the get is under way and the set is still queued behind it,
    // so the stop meets one task of each kind.
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer.indices(6).empty(); }));
    server->stop();
    const std::string log = testing::internal::GetCapturedStderr();
    // Both callbacks ran before stop returned, on the binary-server thread.
    ASSERT_EQ(deliveries.count(), 2u);
    for (const Delivery& d : deliveries.list()) {
        // Accepted tasks end with kStopping, unlike the -1 of a request refused because the server
        // is not running.
        EXPECT_EQ(d.result, bincache::kStopping);
        EXPECT_NE(d.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(deliveries.list()[1].size, 2000u) << "the set's own blob comes back";
    // Tasks ended by the stop count as failures, so each writes its own log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

} // namespace
