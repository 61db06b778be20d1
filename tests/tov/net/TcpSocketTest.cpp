/*
 * Exercises a blocking TCP socket over loopback: listening, connecting, accepting, timed reads and
 * writes, and the line and command protocol carried on top. Most tests build a connected pair, let
 * the server side write raw bytes and check what the client makes of them, including the state and
 * error text left behind by a failure. Two subclasses override the virtual byte operations: one
 * scrambles the data, the other holds a read at a chosen moment and records read sizes. Helper
 * threads appear where a read and another operation must overlap.
 */
#include "tov/socket/TcpSocket.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tov::Command;
using tov::socket::TcpSocket;

// The cast drops fractions, so 199.9 ms counts as 199. A lower bound such as 200 therefore holds
// once 200 full milliseconds have passed.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A connected pair on loopback: `client` connected to "localhost", `server` accepted.
struct Pair {
    std::shared_ptr<TcpSocket> listener = std::make_shared<TcpSocket>();
    std::shared_ptr<TcpSocket> client = std::make_shared<TcpSocket>();
    std::shared_ptr<TcpSocket> server;

    // The order matters: the port is known once listen has run, and the connect completes against
    // the listener's queue before accept takes it, so one thread can do all three steps. The
    // checks are EXPECT because gtest's ASSERT macros return from the function and cannot be used
    // in a constructor.
    Pair()
    {
        EXPECT_TRUE(listener->listen(0));
        EXPECT_TRUE(client->connect("localhost", listener->port()));
        server = listener->accept(5000);
        EXPECT_NE(server, nullptr);
    }

    // A failed ASSERT here leaves this helper, not the test that called it.
    void serverSends(std::string_view bytes) { ASSERT_TRUE(server->send(bytes.data(), bytes.size(), 5000)); }

    // Everything the server receives within a short window.
    std::string serverReads(std::size_t length)
    {
        // Waits for exactly this many bytes, so the caller must know the count beforehand. Asking
        // for one byte too many would use up the 5000 ms and fail.
        std::string bytes(length, '\0');
        EXPECT_TRUE(server->recv(bytes.data(), length, 5000));
        return bytes;
    }
};

TEST(TcpSocket, ListenOnPortZeroReportsTheChosenPort)
{
    TcpSocket listener;
    ASSERT_TRUE(listener.listen(0));
    EXPECT_GT(listener.port(), 0);
    // A listening socket counts as connected although it has no peer.
    EXPECT_TRUE(listener.isConnected());
    listener.close();
    EXPECT_FALSE(listener.isConnected());
    EXPECT_EQ(listener.port(), 0);
}

TEST(TcpSocket, LocalhostResolvesToIpv4)
{
    Pair pair;
    EXPECT_TRUE(pair.client->isConnected());
    EXPECT_EQ(pair.client->address().any.sa_family, AF_INET);
    // For a connected client, port() is the remote port it dialled, not the local one the system
    // picked.
    EXPECT_EQ(pair.client->port(), pair.listener->port());
    EXPECT_EQ(tov::socket::portOf(pair.client->address()), pair.listener->port());
    EXPECT_EQ(pair.client->lastError(), 0);
}

TEST(TcpSocket, ConnectFailuresAreReported)
{
    TcpSocket socket;
    // The .invalid top-level domain is reserved and has no hosts, so the lookup itself fails. The
    // code is -1 here and for a refused connect below; the text tells them apart.
    EXPECT_FALSE(socket.connect("no-such-host.invalid", 1326));
    EXPECT_EQ(socket.lastError(), -1);
    EXPECT_EQ(socket.lastErrorText(), "no such host");
    EXPECT_FALSE(socket.isConnected());

    // The probe finds a port number and gives it up at the end of its scope, so the connect below
    // meets a port without a listener.
    int freePort;
    {
        TcpSocket probe;
        ASSERT_TRUE(probe.listen(0));
        freePort = probe.port();
    }
    EXPECT_FALSE(socket.connect("127.0.0.1", freePort));
    EXPECT_EQ(socket.lastError(), -1);
    EXPECT_EQ(socket.lastErrorText(), "can't connect");
    EXPECT_FALSE(socket.isConnected());
}

TEST(TcpSocket, ConnectToAHostThatNeverAnswersTimesOut)
{
    // A listener whose accept queue is full drops further connection requests.
    TcpSocket listener;
    ASSERT_TRUE(listener.listen(0));
    // Keeps the earlier clients alive, since their unaccepted connections are what fills the
    // queue.
    std::vector<std::unique_ptr<TcpSocket>> queued;
    bool timedOut = false;
    // How many connections the queue takes is up to the system, so the loop goes on until one
    // attempt fails, eight at the most.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        auto socket = std::make_unique<TcpSocket>();
        socket->setConnectTimeout(200);
        const auto start = Clock::now();
        if (!socket->connect("127.0.0.1", listener.port())) {
            // The lower bound tells a timeout from a refusal, which would come back at once.
            EXPECT_GE(msSince(start), 200);
            EXPECT_LT(msSince(start), 5000);
            EXPECT_EQ(socket->lastErrorText(), "can't connect");
            timedOut = true;
        }
        queued.push_back(std::move(socket));
    }
    EXPECT_TRUE(timedOut);
}

TEST(TcpSocket, TransfersOfZeroBytesSucceedWithoutASocket)
{
    TcpSocket socket;
    char byte = 0;
    EXPECT_TRUE(socket.recv(&byte, 0, 10));
    EXPECT_TRUE(socket.send(&byte, 0, 10));
    // One byte does need a connection; with a length of zero the missing one goes unnoticed.
    EXPECT_FALSE(socket.recv(&byte, 1, 10));
}

TEST(TcpSocket, PeerClosingDuringRecvFailsWithCodeZero)
{
    Pair pair;
    pair.serverSends("ab");
    pair.server->close();
    char buffer[10];
    // A receive is all or nothing: two of the ten bytes arrive before the end of the stream, and
    // the call still fails. An orderly close by the peer leaves code 0, where a timeout leaves -1.
    EXPECT_FALSE(pair.client->recv(buffer, sizeof buffer, 5000));
    EXPECT_FALSE(pair.client->isConnected());
    EXPECT_EQ(pair.client->lastError(), 0);
}

TEST(TcpSocket, RecvOfMissingBytesTimesOutAndCloses)
{
    Pair pair;
    pair.serverSends("abcd");
    char buffer[10];
    const auto start = Clock::now();
    // Four of ten bytes arrive and the rest stay away. The connection is closed as well, so the
    // caller cannot retry the read on it.
    EXPECT_FALSE(pair.client->recv(buffer, sizeof buffer, 300));
    EXPECT_GE(msSince(start), 300);
    EXPECT_LT(msSince(start), 3000);
    EXPECT_EQ(pair.client->lastError(), -1);
    EXPECT_EQ(pair.client->lastErrorText(), "recv timeout");
    EXPECT_FALSE(pair.client->isConnected());
}

TEST(TcpSocket, RecvLineEndsOnlyAtCrLf)
{
    // In the last case the first CR is followed by another CR, so it is content; the second CR and
    // the LF form the ending, which leaves "x\r".
    const std::pair<std::string, std::string> cases[] = {
        { "\r\n", "" },
        { "abc\r\n", "abc" },
        { "a\rb\nc\r\n", "a\rb\nc" },
        { "x\r\r\n", "x\r" },
    };
    Pair pair;
    for (const auto& [bytes, expected] : cases)
        pair.serverSends(bytes);
    for (const auto& [bytes, expected] : cases) {
        // The text already there shows that recvLine appends. Tests that reuse a string must clear
        // it between reads.
        std::string line = "kept:";
        EXPECT_TRUE(pair.client->recvLine(line, 5000));
        EXPECT_EQ(line, "kept:" + expected);
    }
}

// Lines are read a block at a time: what came after a line waits above the
// socket for the next read (and says so), in the order it came, payloads too.
TEST(TcpSocket, BytesAfterALineStayBufferedForTheNextRead)
{
    Pair pair;
    pair.serverSends("one\r\ntwo\r\n3 _ex_ datasize=3 x\r\nabc4 _ex_ y\r\n");
    std::string line;
    ASSERT_TRUE(pair.client->recvLine(line, 5000));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(pair.client->hasPending());
    line.clear();
    ASSERT_TRUE(pair.client->recvLine(line, 5000));
    EXPECT_EQ(line, "two");
    Command command;
    // Takes the header line and exactly three payload bytes, "abc", leaving "4 _ex_ y\r\n" in the
    // buffer.
    ASSERT_TRUE(pair.client->recvCommand(command, 5000));
    ASSERT_NE(command.data(), nullptr);
    EXPECT_EQ(std::string(command.data()->begin(), command.data()->end()), "abc");
    EXPECT_TRUE(pair.client->hasPending());
    char bytes[4];
    // A plain recv draws on the same buffer: "4 _e" goes here and "x_ y\r\n" remains for the line
    // read after it.
    ASSERT_TRUE(pair.client->recv(bytes, 4, 5000));
    EXPECT_EQ(std::string(bytes, 4), "4 _e");
    line.clear();
    ASSERT_TRUE(pair.client->recvLine(line, 5000));
    EXPECT_EQ(line, "x_ y");
    EXPECT_FALSE(pair.client->hasPending());
}

// Bytes read ahead belong to their connection: a new one starts with none.
TEST(TcpSocket, BytesReadAheadEndWithTheirConnection)
{
    Pair pair;
    pair.serverSends("old\r\nleft over\r\n");
    std::string line;
    ASSERT_TRUE(pair.client->recvLine(line, 5000));
    ASSERT_TRUE(pair.client->hasPending());
    // Connecting again on a connected socket replaces the connection, and "left over\r\n" must go
    // with the old one.
    ASSERT_TRUE(pair.client->connect("localhost", pair.listener->port()));
    EXPECT_FALSE(pair.client->hasPending());
    auto fresh = pair.listener->accept(5000);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->send("new\r\n", 5, 5000));
    line.clear();
    ASSERT_TRUE(pair.client->recvLine(line, 5000));
    EXPECT_EQ(line, "new");
}

TEST(TcpSocket, LineEndingInLineFeedAloneWaitsForTheTimeOut)
{
    Pair pair;
    pair.serverSends("abc\n");
    std::string line;
    const auto start = Clock::now();
    // The lone LF is ordinary content, so the read goes on waiting for CR LF until its 300 ms are
    // over.
    EXPECT_FALSE(pair.client->recvLine(line, 300));
    EXPECT_GE(msSince(start), 300);
    EXPECT_FALSE(pair.client->isConnected());
}

TEST(TcpSocket, LineLengthIsCapped)
{
    // A mebibyte read a byte at a time takes tens of seconds under a thread sanitizer on a loaded machine.
    constexpr int kDeadlineMs = 100'000;
    Pair pair;
    // The cap counts the text without its CR LF: a line of exactly this length passes, and the one
    // with an extra "y" fails although its ending follows.
    const std::string longest(TcpSocket::kMaxLineLength, 'x');
    pair.serverSends(longest + "\r\n");
    std::string line;
    ASSERT_TRUE(pair.client->recvLine(line, kDeadlineMs));
    EXPECT_EQ(line.size(), TcpSocket::kMaxLineLength);

    pair.serverSends(longest + "y\r\n");
    line.clear();
    EXPECT_FALSE(pair.client->recvLine(line, kDeadlineMs));
    EXPECT_EQ(pair.client->lastErrorText(), "line too long");
    EXPECT_FALSE(pair.client->isConnected());
}

TEST(TcpSocket, RecvCommandHandsOnUnknownNamesAndReadsPayloads)
{
    Pair pair;
    pair.serverSends("4 bogus x\r\n");
    // The payload runs straight into the next command. Reading one byte more or less than three
    // would spoil the number 6.
    pair.serverSends("5 _ex_ datasize=3 blob\r\nabc6 hello\r\n");
    pair.serverSends("7 _ex_ datasize=0 empty\r\n");

    Command command;
    ASSERT_TRUE(pair.client->recvCommand(command, 5000));
    // An unknown name is no error: the id becomes kCmdNull and the name itself is kept as argument
    // 0.
    EXPECT_EQ(command.id(), tov::kCmdNull);
    EXPECT_EQ(command.number(), 4);
    EXPECT_EQ(command.getArg(0), "bogus");

    ASSERT_TRUE(pair.client->recvCommand(command, 5000));
    EXPECT_EQ(command.id(), tov::kCmdEx);
    ASSERT_NE(command.data(), nullptr);
    EXPECT_EQ(std::string(command.data()->begin(), command.data()->end()), "abc");

    ASSERT_TRUE(pair.client->recvCommand(command, 5000));
    EXPECT_EQ(command.id(), tov::kCmdHello);
    EXPECT_EQ(command.number(), 6);
    // The same Command object held "abc" a moment ago, so a read must also clear the payload of
    // the one before.
    EXPECT_EQ(command.data(), nullptr);

    ASSERT_TRUE(pair.client->recvCommand(command, 5000));
    EXPECT_EQ(command.getArg(0), "empty");
    // A declared size of zero gives no payload object at all, rather than an empty one.
    EXPECT_EQ(command.data(), nullptr);
}

TEST(TcpSocket, OversizedOrMalformedDataSizeClosesTheConnection)
{
    // One byte over the limit, a number too large for an integer, digits followed by letters, and
    // a negative size.
    const std::string lines[] = {
        "1 _ex_ datasize=" + std::to_string(TcpSocket::kMaxPayloadSize + 1) + " blob\r\n",
        "1 _ex_ datasize=99999999999999999999999 blob\r\n",
        "1 _ex_ datasize=12abc blob\r\n",
        "1 _ex_ datasize=-1 blob\r\n",
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        // Each case needs a fresh pair because the refusal closes the connection. No payload is
        // sent, so the header alone must cause it.
        Pair pair;
        pair.serverSends(line);
        Command command;
        EXPECT_FALSE(pair.client->recvCommand(command, 5000));
        EXPECT_EQ(pair.client->lastErrorText(), "bad datasize");
        EXPECT_FALSE(pair.client->isConnected());
    }
}

TEST(TcpSocket, LargestPayloadIsRead)
{
    Pair pair;
    std::string bytes(TcpSocket::kMaxPayloadSize, 'p');
    // The payload may exceed what the socket buffers hold, so sending has to run alongside the
    // receive.
    std::thread writer([&] {
        pair.serverSends("1 _ex_ datasize=" + std::to_string(bytes.size()) + " blob\r\n");
        pair.serverSends(bytes);
    });
    Command command;
    EXPECT_TRUE(pair.client->recvCommand(command, 30'000));
    // Joined before the first ASSERT: an early return would destroy a joinable std::thread, which
    // terminates the program.
    writer.join();
    ASSERT_NE(command.data(), nullptr);
    EXPECT_EQ(command.data()->size(), bytes.size());
}

TEST(TcpSocket, SendCommandWritesLineThenPayload)
{
    Pair pair;
    Command empty(tov::kCmdEx, 2);
    // Set before the argument here and after it in the second command, yet datasize is written
    // first both times. An empty payload object is still announced as datasize=0.
    empty.setData(std::make_shared<Command::Payload>());
    empty.addArg("blob");
    ASSERT_TRUE(pair.client->sendCommand(empty, 5000));

    Command full(tov::kCmdSay, 3);
    full.addArg("a b");
    full.setData(std::make_shared<Command::Payload>(Command::Payload { 'x', 0, 'y' }));
    ASSERT_TRUE(pair.client->sendCommand(full, 5000));

    const std::string first = "2 _ex_ datasize=0 blob\r\n";
    // Spaces separate the words of a line, so the one inside the argument travels as %20.
    const std::string second = "3 say datasize=3 a%20b\r\n";
    EXPECT_EQ(pair.serverReads(first.size() + second.size() + 3), first + second + std::string("x\0y", 3));
}

TEST(TcpSocket, SendOnAClosedConnectionFails)
{
    Pair pair;
    pair.client->close();
    EXPECT_FALSE(pair.client->sendCommand(Command(tov::kCmdAck), 1000));
    pair.server->close();
}

TEST(TcpSocket, CloseFromAnotherThreadWakesABlockedReceive)
{
    Pair pair;
    std::atomic<bool> returned { false };
    // Starts true so that the final false must come from recv.
    std::atomic<bool> result { true };
    std::thread reader([&] {
        char byte;
        // The long timeout means that an early return can be put down to the close.
        result = pair.client->recv(&byte, 1, 60'000);
        returned = true;
    });
    // Gives the reader time to block and shows that it does not return by itself.
    EXPECT_FALSE(qvtest::waitFor([&] { return returned.load(); }, 50ms));
    const auto start = Clock::now();
    pair.client->close();
    EXPECT_TRUE(qvtest::waitFor([&] { return returned.load(); }, 5s));
    EXPECT_LT(msSince(start), 2000);
    reader.join();
    EXPECT_FALSE(result);
}

// A socket that scrambles its bytes, as the game's sockets do: the line and
// command operations must reach the bytes only through the virtual slots.
class XorSocket : public TcpSocket {
public:
    using TcpSocket::TcpSocket;
    // Works on a copy because the caller's buffer is const.
    bool send(const void* data, std::size_t length, int milliseconds) override
    {
        std::string copy(static_cast<const char*>(data), length);
        for (char& c : copy)
            c ^= 0x5A;
        return TcpSocket::send(copy.data(), length, milliseconds);
    }
    // XOR with the same value undoes itself, so this mirrors send. The qualified base call avoids
    // recursion, and bytes are unscrambled only after a complete read.
    bool recv(void* data, std::size_t length, int milliseconds) override
    {
        if (!TcpSocket::recv(data, length, milliseconds))
            return false;
        for (std::size_t i = 0; i < length; ++i)
            static_cast<char*>(data)[i] ^= 0x5A;
        return true;
    }
    // Lets accept produce sockets of this class, without which the server side would read
    // scrambled text.
    std::shared_ptr<TcpSocket> create(int handle, const tov::socket::SocketAddress& peer) override
    {
        return std::make_shared<XorSocket>(handle, peer);
    }
};

TEST(TcpSocket, DerivedSocketCarriesCommandsThroughItsOwnByteOperations)
{
    XorSocket listener;
    ASSERT_TRUE(listener.listen(0));
    XorSocket client;
    ASSERT_TRUE(client.connect("127.0.0.1", listener.port()));
    auto server = listener.accept(5000);
    ASSERT_NE(dynamic_cast<XorSocket*>(server.get()), nullptr);

    Command hello(tov::kCmdHello, 7);
    hello.set("name", "guest");
    hello.setData(std::make_shared<Command::Payload>(Command::Payload { 1, 2 }));
    ASSERT_TRUE(client.sendCommand(hello, 5000));

    // The wire holds scrambled bytes.
    std::string raw(2, '\0');
    // The qualified call skips the override and shows the bytes as sent. It comes before the line
    // read, which may fetch further bytes ahead.
    ASSERT_TRUE(server->TcpSocket::recv(raw.data(), 2, 5000));
    // '7' is 0x37 and becomes 0x6D; the space is 0x20 and becomes 0x7A, so the wire starts with
    // "mz".
    EXPECT_EQ(raw, std::string({ '7' ^ 0x5A, ' ' ^ 0x5A }));

    std::string rest;
    ASSERT_TRUE(server->recvLine(rest, 5000)); // the rest of the line, unscrambled
    EXPECT_EQ(rest, "hello datasize=2 name=guest");
    char payload[2];
    ASSERT_TRUE(server->recv(payload, 2, 5000));
    EXPECT_EQ(payload[1], 2);

    ASSERT_TRUE(client.sendCommand(hello, 5000));
    Command back;
    ASSERT_TRUE(server->recvCommand(back, 5000));
    EXPECT_EQ(back.get("name"), "guest");
    ASSERT_NE(back.data(), nullptr);
    EXPECT_EQ(*back.data(), (Command::Payload { 1, 2 }));
}

} // namespace

namespace {

// A socket whose next read wait is held until the test releases it, so that
// the test can connect anew while a line is half read.
class GatedSocket : public TcpSocket {
public:
    bool wait(int flags, int milliseconds) override
    {
        // The exchange disarms the gate in one step, so later waits pass straight through. A write
        // wait does not reach it and leaves the gate armed.
        if ((flags & kWaitRead) && armed.exchange(false)) {
            std::unique_lock lock(m_mutex);
            held = true;
            m_changed.notify_all();
            // Waiting gives up the mutex, so the test can see `held` and call release(). There is
            // no time limit: without release() the reader stays here.
            m_changed.wait(lock, [&] { return m_released; });
        }
        return TcpSocket::wait(flags, milliseconds);
    }
    bool recv(void* data, std::size_t length, int milliseconds) override
    {
        largestRead = std::max(largestRead.load(), length);
        return TcpSocket::recv(data, length, milliseconds);
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        // Bounded, so a reader that never reaches the gate fails the test instead of hanging it.
        return m_changed.wait_for(lock, 10s, [&] { return held; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    std::atomic<bool> armed { false };
    std::atomic<std::size_t> largestRead { 0 };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both flags are guarded by m_mutex and stay true once set, so an object can hold a single
    // wait.
    bool held = false;
    bool m_released = false;
};

// Regression: the reader fetched the handle on every pass, so a connect
// during a receive finished the old line from the new connection, or its
// failure closed the new one.
TEST(TcpSocket, ALineKeepsToTheConnectionItBeganOn)
{
    TcpSocket first;
    TcpSocket second;
    ASSERT_TRUE(first.listen(0));
    ASSERT_TRUE(second.listen(0));
    auto client = std::make_shared<GatedSocket>();
    ASSERT_TRUE(client->connect("localhost", first.port()));
    auto old = first.accept(5000);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(old->send("1 hel", 5, 5000));

    // Armed after the connect and just before the reader starts, so the wait being held belongs to
    // recvLine.
    client->armed = true;
    std::string line;
    bool read = true;
    std::thread reader([&] { read = client->recvLine(line, 5000); });
    ASSERT_TRUE(client->waitUntilHeld());

    ASSERT_TRUE(client->connect("localhost", second.port()));
    auto fresh = second.accept(5000);
    ASSERT_NE(fresh, nullptr);
    // The new line is already waiting when the reader is let go. A reader that switched
    // connections would find it and complete the old "1 hel" with it.
    ASSERT_TRUE(fresh->send("2 world\r\n", 9, 5000));
    client->release();
    reader.join();

    EXPECT_FALSE(read);
    EXPECT_EQ(line.find("world"), std::string::npos) << line;
    ASSERT_TRUE(client->isConnected()); // the old line's failure left the new connection alone
    std::string next;
    ASSERT_TRUE(client->recvLine(next, 5000));
    EXPECT_EQ(next, "2 world");
}

// A declared payload costs memory as its bytes come, not before.
TEST(TcpSocket, APayloadIsReadInStepsAsItArrives)
{
    TcpSocket listener;
    ASSERT_TRUE(listener.listen(0));
    auto client = std::make_shared<GatedSocket>();
    ASSERT_TRUE(client->connect("localhost", listener.port()));
    auto server = listener.accept(5000);
    ASSERT_NE(server, nullptr);

    // Three full steps and 17 bytes, so the last read is a partial one.
    const std::string bytes(3 * TcpSocket::kPayloadStep + 17, 'q');
    std::thread writer([&] {
        const std::string head = "1 _ex_ datasize=" + std::to_string(bytes.size()) + " blob\r\n";
        server->send(head.data(), head.size(), 5000);
        server->send(bytes.data(), bytes.size(), 5000);
        // The largest size announced, and nothing after it.
        const std::string big
            = "2 _ex_ datasize=" + std::to_string(TcpSocket::kMaxPayloadSize) + " blob\r\nabc";
        server->send(big.data(), big.size(), 5000);
    });
    Command command;
    ASSERT_TRUE(client->recvCommand(command, 5000));
    ASSERT_NE(command.data(), nullptr);
    EXPECT_EQ(std::string(command.data()->begin(), command.data()->end()), bytes);
    EXPECT_LE(client->largestRead.load(), TcpSocket::kPayloadStep);

    // The join makes sure the second header and its three bytes are sent before the close.
    writer.join();
    server->close(); // three bytes of sixteen megabytes, then the end
    EXPECT_FALSE(client->recvCommand(command, 5000));
    // The announced maximum must not have led to a single large read, even though the command
    // failed.
    EXPECT_LE(client->largestRead.load(), TcpSocket::kPayloadStep);
}

} // namespace
