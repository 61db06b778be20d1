// The binary-cache client against the scripted peer on loopback.

#include "kren/bincache/Manager.h"

#include "CachePeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using bincache::Binary;
using bincache::Key;
using bincache::manager;
using nlohmann::json;

// Drives the binary-cache client through sets and gets against a scripted peer, and checks both
// what the callback delivers and which chunk indices the peer logged. A test starts the client on
// its peer, queues a task whose callback fills an Outcome, and pumps dispatchCompleted on its own
// thread until that callback has run. The peer's JSON behaviour scripts faults such as silence,
// lost answers, noise and malformed replies. In the peer's log, type 4 is a set chunk, 6 a get
// request and 8 a request for one chunk of a blob.
struct Outcome {
    bool called = false;
    // Starts nonzero, so an outcome whose callback never ran cannot pass for a success, which is
    // 0.
    std::int32_t result = 1;
    Key key;
    std::shared_ptr<Binary> blob;
};

// Tests that need several entries vary the first number alone. The default key is also the one
// storing() files its blob under, so a plain get() finds it.
Key testKey(std::uint32_t first = 1)
{
    Key key;
    key.assign({ 'R', 'E', 'L', '\x01' }, first, 2, 3);
    return key;
}

// The factor 31 is odd, so the bytes run through all 256 values before repeating: 7, 38, 69 and so
// on, wrapping from 255 at index 8 to 30 at index 9. A chunk of 1302 bytes is not a multiple of
// 256, so neighbouring chunks start at different values and a swapped or shifted chunk shows in
// the comparison.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

std::string hex(const std::uint8_t* bytes, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // Two digits and the terminator; the zero padding keeps each byte at two characters, so 10
        // becomes "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

// Datagrams to different ports may reach the peer in another order than they
// were sent, so each round's indices are compared as a sorted group.
std::vector<std::vector<long>> rounds(const std::vector<long>& indices, std::size_t window = 4)
{
    // Cuts the log by position, so it matches the real rounds only while each round but the last
    // fills the window. With a window of 4, arrivals 1 0 3 2 5 4 become {0,1,2,3} and {4,5}; the
    // min keeps the short last group inside the log.
    std::vector<std::vector<long>> out;
    for (std::size_t at = 0; at < indices.size(); at += window) {
        std::vector<long> round(indices.begin() + static_cast<long>(at),
            indices.begin() + static_cast<long>(std::min(indices.size(), at + window)));
        std::sort(round.begin(), round.end());
        out.push_back(round);
    }
    return out;
}

using Rounds = std::vector<std::vector<long>>;

// A behaviour with one stored blob under testKey().
json storing(const std::vector<std::uint8_t>& blob, json behaviour = json::object())
{
    // Adds to the behaviour passed in, so a test can combine a stored blob with scripted faults.
    // Planting the blob this way also keeps set traffic out of the peer's log.
    behaviour["blobs"][hex(testKey().bytes.data(), Key::kBytes)] = hex(blob.data(), blob.size());
    return behaviour;
}

class BinaryCacheClient : public ::testing::Test {
protected:
    // Runs the deliveries on the test thread until the task's callback has run.
    Outcome await(Outcome& outcome)
    {
        // A time-out marks the test failed but does not end it; the caller then gets the outcome
        // as it stands, with its starting result.
        EXPECT_TRUE(qvtest::waitFor(
            [&] {
                client.dispatchCompleted();
                return outcome.called;
            },
            std::chrono::seconds(30)));
        return outcome;
    }

    // The callback keeps a reference, so the Outcome must live until the delivery. set() and get()
    // hold theirs on the stack and wait in await() before returning.
    bincache::Callback recordInto(Outcome& outcome)
    {
        return [&outcome](std::int32_t result, const Key& key, std::shared_ptr<Binary> blob) {
            outcome.called = true;
            outcome.result = result;
            outcome.key = key;
            outcome.blob = std::move(blob);
        };
    }

    Outcome set(const std::vector<std::uint8_t>& bytes, Key key = testKey())
    {
        Outcome outcome;
        auto blob = std::make_shared<Binary>();
        blob->data = bytes;
        client.setBinaryCacheUnTrust(key, blob, recordInto(outcome));
        return await(outcome);
    }

    Outcome get(Key key = testKey())
    {
        Outcome outcome;
        client.getBinaryCacheUnTrust(key, recordInto(outcome));
        return await(outcome);
    }

    bool startOn(
        const qvtest::CachePeer& peer, const bincache::Settings& settings = bincache::Settings::defaults())
    {
        // Port 0 stands for a peer that did not come up; the caller's ASSERT then ends the test
        // before any request is made.
        if (peer.port() == 0)
            return false;
        client.start("127.0.0.1", peer.port(), settings);
        return true;
    }

    // gtest builds a new fixture for each test, so no client state carries over. The peers are
    // locals of the test body, and a test that replaces its peer stops the client first so that it
    // can be started again on the new ports.
    manager client;
};

TEST_F(BinaryCacheClient, StoresAndFetchesBlobsInChunks)
{
    qvtest::CachePeer peer;
    ASSERT_TRUE(startOn(peer));
    // The sizes sit around the chunk size of 1302: exactly one chunk, one byte more, which needs a
    // second chunk, and 4000 = 3 * 1302 + 94, which fills one window of four.
    const struct {
        std::size_t size;
        std::vector<long> chunks; // set chunks the peer receives
    } cases[] = {
        { 1302, { 0 } },
        { 1303, { 0, 1 } },
        { 4000, { 0, 1, 2, 3 } },
    };
    std::uint32_t id = 10;
    for (const auto& c : cases) {
        // The peer's log grows over all cases, so each case compares just the part added after
        // this mark.
        const std::size_t before = peer.indices(4).size();
        const auto bytes = pattern(c.size);
        const Outcome stored = set(bytes, testKey(id));
        EXPECT_EQ(stored.result, 0) << c.size;
        EXPECT_EQ(stored.key, testKey(id));
        const auto sent = peer.indices(4);
        EXPECT_EQ(rounds({ sent.begin() + static_cast<long>(before), sent.end() }), rounds(c.chunks))
            << c.size;

        const Outcome fetched = get(testKey(id));
        EXPECT_EQ(fetched.result, 0) << c.size;
        ASSERT_TRUE(fetched.blob);
        EXPECT_EQ(fetched.blob->data, bytes) << c.size;
        ++id;
    }
    // Every datagram went to one of the five ports, and the draw spreads them.
    std::set<int> ports;
    for (const auto& r : peer.received()) {
        EXPECT_GE(r.port, peer.port());
        EXPECT_LT(r.port, peer.port() + 5);
        ports.insert(r.port);
    }
    // At least 17 datagrams are logged by now: 7 set chunks, 3 get requests and 7 chunk requests.
    // Which port each one takes is not fixed, so the check asks for no more than two different
    // ones.
    EXPECT_GT(ports.size(), 1u);
}

TEST_F(BinaryCacheClient, EmptyOrOversizedSetSendsNothing)
{
    qvtest::CachePeer peer;
    bincache::Settings capped = bincache::Settings::defaults();
    capped.maxBlobBytes = 4096;
    ASSERT_TRUE(startOn(peer, capped));
    // An empty blob counts as stored without any exchange, whereas one byte over the cap fails
    // before sending. The cap itself is still allowed: 4096 = 3 * 1302 + 190, which gives the four
    // chunks counted below for all three calls together.
    EXPECT_EQ(set({}).result, 0);
    EXPECT_EQ(set(pattern(4097)).result, bincache::kSendFailed);
    EXPECT_EQ(set(pattern(4096)).result, 0);
    EXPECT_EQ(peer.indices(4).size(), 4u) << "only the blob within the cap was sent";
}

TEST_F(BinaryCacheClient, SetResendsWhatWasNotAcknowledged)
{
    // Chunks 1 and 3 go unanswered the first time: the first round gets acks
    // for 0 and 2 and waits out its second; the next round starts where the
    // first selection stopped and sends 1, 3, 4 and 5.
    qvtest::CachePeer peer(json { { "skip_first", { 1, 3 } } });
    ASSERT_TRUE(startOn(peer));
    // 7712 bytes: five full chunks and a last one of 1202, so the short final chunk travels in the
    // resending round.
    const auto bytes = pattern(6 * 1302 - 100);
    EXPECT_EQ(set(bytes).result, 0);
    // After chunk 3 the selection goes on with 4 and 5 and wraps round to 1 and 3; sorting hides
    // that order, so what is checked is which chunks share a round.
    EXPECT_EQ(rounds(peer.indices(4)), (Rounds { { 0, 1, 2, 3 }, { 1, 3, 4, 5 } }));
    const Outcome fetched = get();
    EXPECT_EQ(fetched.result, 0);
    EXPECT_EQ(fetched.blob->data, bytes);
}

TEST_F(BinaryCacheClient, GetRequestsWhatDidNotArrive)
{
    const auto bytes = pattern(6 * 1302);
    qvtest::CachePeer peer(storing(bytes, json { { "skip_first", { 0, 2 } } }));
    ASSERT_TRUE(startOn(peer));
    const Outcome fetched = get();
    EXPECT_EQ(fetched.result, 0);
    EXPECT_EQ(fetched.blob->data, bytes);
    // Rounds take the first chunks not yet received, up to four.
    EXPECT_EQ(rounds(peer.indices(8)), (Rounds { { 0, 1, 2, 3 }, { 0, 2, 4, 5 } }));
}

TEST_F(BinaryCacheClient, IgnoresDuplicatesStrangersOtherIdsAndBogusIndices)
{
    // All the noise comes at once, in the set and in the get below, so the client has to match
    // sender, id, type and index before it counts an answer.
    const json noisy { { "duplicate", true }, { "wrong_id_first", true }, { "stray_first", true },
        { "bogus_ack_first", true } };
    qvtest::CachePeer peer(noisy);
    ASSERT_TRUE(startOn(peer));
    // Four chunks fit in one round, so any resend would show up as a second group.
    const auto bytes = pattern(4000);
    EXPECT_EQ(set(bytes).result, 0);
    // Nothing was sent twice: every chunk counted once.
    EXPECT_EQ(rounds(peer.indices(4)), (Rounds { { 0, 1, 2, 3 } }));
    const Outcome fetched = get();
    EXPECT_EQ(fetched.result, 0);
    EXPECT_EQ(fetched.blob->data, bytes);
}

TEST_F(BinaryCacheClient, SilenceEndsWithTimeOut)
{
    qvtest::CachePeer peer(json { { "silent", true } });
    ASSERT_TRUE(startOn(peer));
    // A set tries three rounds.
    EXPECT_EQ(set(pattern(100)).result, bincache::kTimedOut);
    // 100 bytes are a single chunk, so three rounds log index 0 three times.
    EXPECT_EQ(peer.indices(4), (std::vector<long> { 0, 0, 0 }));
    // A get request is not sent again after a silence.
    const Outcome fetched = get();
    EXPECT_EQ(fetched.result, bincache::kTimedOut);
    EXPECT_EQ(peer.indices(6).size(), 1u);
}

// An answer of the wrong type uses up a try and brings a new request, unlike silence, which ends a
// get after its first. The two endings have different result codes.
TEST_F(BinaryCacheClient, GetAnsweredWithAnotherTypeGivesUpAfterThreeRequests)
{
    qvtest::CachePeer peer(storing(pattern(10), json { { "get_reply_type", 5 } }));
    ASSERT_TRUE(startOn(peer));
    EXPECT_EQ(get().result, bincache::kRetriesExhausted);
    EXPECT_EQ(peer.indices(6).size(), 3u);
}

TEST_F(BinaryCacheClient, NegativeStatusEndsTheExchangeAtOnce)
{
    {
        qvtest::CachePeer peer(json { { "status", -5 } });
        ASSERT_TRUE(startOn(peer));
        // The peer's negative status is passed on unchanged as the task's result.
        EXPECT_EQ(set(pattern(4000)).result, -5);
        // The first round's four chunks reach the peer; the refusal ends the exchange.
        EXPECT_TRUE(qvtest::waitFor([&] { return peer.indices(4).size() >= 4; }));
        EXPECT_EQ(peer.indices(4).size(), 4u) << "not retried";
        client.stop();
    }
    // A fresh peer: the refusals of the chunks above still on their way would
    // count as answers of another type.
    qvtest::CachePeer peer(storing(pattern(3000), json { { "status", -5 } }));
    ASSERT_TRUE(startOn(peer));
    EXPECT_EQ(get().result, -5);
    // The refusal answers the get request itself, so no chunk is asked for although the blob is
    // stored.
    EXPECT_EQ(peer.indices(8).size(), 0u);
}

TEST_F(BinaryCacheClient, UnknownKeyPassesTheServersStatusOn)
{
    qvtest::CachePeer peer;
    ASSERT_TRUE(startOn(peer));
    EXPECT_EQ(get(testKey(99)).result, -3);
}

TEST_F(BinaryCacheClient, GetAnswersOutsideTheirBoundsAreRefused)
{
    bincache::Settings capped = bincache::Settings::defaults();
    capped.maxBlobBytes = 4096;
    const struct {
        const char* what;
        // "answer" holds the chunk count, the total length and the chunk size. The count must be
        // the length divided by the size, rounded up: 2000 bytes at 1302 need two chunks, so a
        // count of 1 is refused. The row with 5000 bytes has the right count of 4 and fails on the
        // 4096 cap alone.
        json behaviour;
        std::int32_t result;
    } cases[] = {
        { "no chunks but a length", { { "answer", { 0, 16, 1302 } } }, bincache::kGetReplyInvalid },
        { "too few chunks for the length", { { "answer", { 1, 2000, 1302 } } }, bincache::kGetReplyInvalid },
        { "more chunks than the length needs", { { "answer", { 5, 16, 1302 } } },
            bincache::kGetReplyInvalid },
        { "chunk size 0", { { "answer", { 1, 16, 0 } } }, bincache::kGetReplyInvalid },
        { "chunk size above 1304", { { "answer", { 1, 16, 1305 } } }, bincache::kGetReplyInvalid },
        { "longer than the cap", { { "answer", { 4, 5000, 1302 } } }, bincache::kGetReplyInvalid },
        { "huge count", { { "answer", { 4000000000u, 4000000000u, 1 } } }, bincache::kGetReplyInvalid },
        { "chunk data longer than received", { { "data_length", 1304 } }, bincache::kGetReplyInvalid },
        { "chunk data shorter than asked", { { "data_length", 10 }, { "data_bytes", 10 } },
            bincache::kGetReplyInvalid },
        { "get answer cut short", { { "reply_bytes", 8 } }, bincache::kGetReplyInvalid },
        { "empty blob", { { "answer", { 0, 0, 1302 } } }, 0 },
    };
    for (const auto& c : cases) {
        qvtest::CachePeer peer(storing(pattern(2000), c.behaviour));
        ASSERT_TRUE(startOn(peer, capped)) << c.what;
        const Outcome fetched = get();
        EXPECT_EQ(fetched.result, c.result) << c.what;
        // A refused get still delivers a blob object, and its size stays within the cap.
        ASSERT_TRUE(fetched.blob) << c.what;
        EXPECT_LE(fetched.blob->data.size(), capped.maxBlobBytes) << c.what;
        // The result is tested first because rows such as "data_length" have no "answer", and
        // reading a missing key of a const json is not allowed. A new row that expects 0 therefore
        // needs an "answer". A length of 0 is exempt, since the peer's stored blob has 2000 bytes.
        if (c.result == 0 && c.behaviour["answer"][1] != 0) {
            EXPECT_EQ(fetched.blob->data, pattern(2000)) << c.what;
        }
        client.stop();
    }
}

// A reply from the right peer that is too short ends the set with its own error, distinct from the
// one a get reports.
TEST_F(BinaryCacheClient, ShortAcknowledgementIsRefused)
{
    qvtest::CachePeer peer(json { { "reply_bytes", 2 } });
    ASSERT_TRUE(startOn(peer));
    EXPECT_EQ(set(pattern(100)).result, bincache::kSetReplyInvalid);
}

TEST_F(BinaryCacheClient, SettingsMustMatchTheServers)
{
    bincache::Settings other = bincache::Settings::defaults();
    // Both edits are sure to change the value: an XOR with a nonzero number alters the byte, and
    // the text's first character becomes 'y' if it was already 'x'.
    other.cipherTable[17] ^= 0x5A;
    other.digestText[0] = other.digestText[0] == 'x' ? 'y' : 'x';
    other.lengthOrder = bincache::LengthOrder::BigEndian;
    {
        // The same constants on both sides work.
        qvtest::CachePeer peer(json::object(), other);
        ASSERT_TRUE(startOn(peer, other));
        EXPECT_EQ(set(pattern(2000)).result, 0);
        EXPECT_EQ(get().blob->data, pattern(2000));
        client.stop();
    }
    // The peer cannot open packets sealed with other constants and stays silent.
    qvtest::CachePeer peer;
    ASSERT_TRUE(startOn(peer, other));
    EXPECT_EQ(set(pattern(10)).result, bincache::kTimedOut);
    const auto log = peer.received();
    // Without this the loop below would pass on an empty log. Type -1 marks a packet that reached
    // the peer but could not be opened.
    ASSERT_FALSE(log.empty());
    for (const auto& r : log)
        EXPECT_EQ(r.type, -1);
}

TEST_F(BinaryCacheClient, WorksOverIpv6)
{
    qvtest::CachePeer peer(json { { "ipv6", true }, { "stray_first", true } });
    ASSERT_NE(peer.port(), 0);
    // startOn() uses the IPv4 loopback address, so this test starts the client itself.
    client.start("::1", peer.port());
    const auto bytes = pattern(3000);
    EXPECT_EQ(set(bytes).result, 0);
    const Outcome fetched = get();
    EXPECT_EQ(fetched.result, 0);
    EXPECT_EQ(fetched.blob->data, bytes);
}

TEST_F(BinaryCacheClient, UnresolvableHostFails)
{
    // The top-level domain "invalid" is reserved and never resolves, so the port does not matter.
    client.start("no-such-host.invalid", 40000);
    EXPECT_EQ(get().result, bincache::kResolveFailed);
}

TEST_F(BinaryCacheClient, StopDeliversEveryTaskWithAnError)
{
    qvtest::CachePeer peer(json { { "silent", true } });
    ASSERT_TRUE(startOn(peer));
    Outcome first, second, third;
    client.getBinaryCacheUnTrust(testKey(), recordInto(first));
    auto blob = std::make_shared<Binary>();
    blob->data = pattern(5000);
    client.setBinaryCacheUnTrust(testKey(), blob, recordInto(second));
    client.getBinaryCacheUnTrust(testKey(), recordInto(third));
    // The first is under way once the peer has its request.
    ASSERT_TRUE(qvtest::waitFor([&] { return !peer.indices(6).empty(); }));
    // The stop has to cut the running get short; if it waited for the silence to run out, the
    // first result would be kTimedOut.
    client.stop();
    // One dispatch after the stop must deliver all three tasks, the running one and the two queued
    // behind it.
    client.dispatchCompleted();
    ASSERT_TRUE(first.called && second.called && third.called);
    EXPECT_EQ(first.result, bincache::kStopping);
    EXPECT_EQ(second.result, bincache::kStopping);
    EXPECT_EQ(third.result, bincache::kStopping);
    // The set hands back the caller's own blob object, not a copy.
    EXPECT_EQ(second.blob, blob);
    EXPECT_EQ(peer.indices(4).size(), 0u) << "queued tasks never ran";
}

TEST_F(BinaryCacheClient, RequestsWhileStoppedAreDeliveredWithAnError)
{
    Outcome outcome;
    // The client was never started. The request is still accepted, and its error arrives through
    // dispatchCompleted like any other result.
    client.getBinaryCacheUnTrust(testKey(), recordInto(outcome));
    client.dispatchCompleted();
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(outcome.result, bincache::kStopping);
}

} // namespace
