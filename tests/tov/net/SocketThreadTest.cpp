#include "tov/thread/SocketThread.h"

#include "ScriptedPeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tov::Command;
using tov::socket::TcpSocket;
using tov::thread::SocketThread;

// Records what the socket thread hands over; `react` runs on the socket thread.
class Recorder : public SocketThread::Listener {
public:
    std::function<void(Command&)> react;
    std::function<void()> closed;

    void onCommand(Command& command) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(command);
        }
        if (react)
            react(command);
    }
    void onClose() override
    {
        ++m_closes;
        if (closed)
            closed();
    }

    std::vector<Command> commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    int closes() const { return m_closes; }

private:
    mutable std::mutex m_mutex;
    std::vector<Command> m_commands;
    std::atomic<int> m_closes { 0 };
};

// A socket thread that checks its runs never overlap.
class CountingThread : public SocketThread {
public:
    using SocketThread::SocketThread;
    std::atomic<int> active { 0 };
    std::atomic<int> runs { 0 };
    std::atomic<bool> overlapped { false };

protected:
    void onStart() override
    {
        if (++active > 1)
            overlapped = true;
        ++runs;
    }
    void onStop() override { --active; }
};

SocketThread::Timing shortTiming()
{
    SocketThread::Timing timing;
    timing.heartbeatInterval = 150ms;
    timing.ackReplyTimeout = 400ms;
    timing.receiveTimeout = 400ms;
    timing.closeDelayMs = 100;
    return timing;
}

// The scripted peer, a listener and a socket thread over a plain TCP socket.
struct Harness {
    qvtest::ScriptedPeer peer;
    Recorder listener;
    std::shared_ptr<CountingThread> thread;

    explicit Harness(const std::string& script, SocketThread::Timing timing = shortTiming())
        : peer(script)
        , thread(std::make_shared<CountingThread>(std::make_shared<TcpSocket>(), &listener))
    {
        thread->bindSelf(thread);
        thread->setTiming(timing);
        // Short silences are part of many scripts; the tests of the receive
        // time-out turn it back on.
        thread->setOption(SocketThread::kOptionReceiveTimeout, false);
    }
    ~Harness()
    {
        // Ends every run before the listener goes away.
        thread->close();
    }

    bool connect() { return peer.port() != 0 && thread->connect("127.0.0.1", peer.port()); }
    bool connectAndStart()
    {
        if (!connect())
            return false;
        thread->start();
        return true;
    }
    bool closedOnce()
    {
        return qvtest::waitFor([&] { return listener.closes() >= 1; }) && listener.closes() == 1;
    }
    void expectPeerPassed() { EXPECT_TRUE(peer.finished()) << peer.errors(); }
};

TEST(SocketThread, GreetingIsAnsweredThroughTheQueue)
{
    Harness h(R"(
send 7 hello
expect 7 hello name=guest tov=0.2
send 0 _ex_ room=1 bye
close
)");
    h.listener.react = [&](Command& command) {
        if (command.id() != tov::kCmdHello)
            return;
        Command reply(tov::kCmdHello, command.number());
        reply.set("tov", "0.2");
        reply.set("name", "guest");
        h.thread->post(reply);
    };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    const auto commands = h.listener.commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id(), tov::kCmdHello);
    EXPECT_EQ(commands[0].number(), 7);
    EXPECT_EQ(commands[1].id(), tov::kCmdEx);
    EXPECT_EQ(commands[1].get("room"), "1");
    EXPECT_EQ(commands[1].getArg(0), "bye");
}

// Two lines in one segment: the second is read ahead with the first, so the
// socket is never readable for it; the thread must still hand it on at once.
TEST(SocketThread, LinesThatArriveTogetherAreAllHandedOn)
{
    Harness h(R"(
raw 1 _ex_ first\r\n2 _ex_ second\r\n
expect 3 _ex_ both
close
)");
    h.listener.react = [&](Command& command) {
        if (command.getArg(0) == "second") {
            Command both(tov::kCmdEx, 3);
            both.addArg("both");
            h.thread->post(both);
        }
    };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    ASSERT_EQ(h.listener.commands().size(), 2u);
}

TEST(SocketThread, QueuedCommandsLeaveInOrderAndRunTheirCallbacks)
{
    Harness h(R"(
expect 1 sutehai A0 5m
expect 2 say datasize=3 A0
expect-payload x\x00y
expect 3 _ex_ name=%E3%83%97 login
close
)");
    EXPECT_FALSE(h.thread->post(Command(tov::kCmdAck))); // not connected: dropped
    ASSERT_TRUE(h.connect());
    std::atomic<int> sent { 0 };
    Command first(tov::kCmdSutehai, 1);
    first.addArg("A0");
    first.addArg("5m");
    first.setSentCallback([&] { ++sent; });
    Command second(tov::kCmdSay, 2);
    second.addArg("A0");
    second.setData(std::make_shared<Command::Payload>(Command::Payload { 'x', 0, 'y' }));
    Command third(tov::kCmdEx, 3);
    third.set("name", "\xE3\x83\x97");
    third.addArg("login");
    EXPECT_TRUE(h.thread->post(first));
    EXPECT_TRUE(h.thread->post(second));
    h.thread->start();
    EXPECT_TRUE(h.thread->post(third));
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_EQ(sent, 1);
}

TEST(SocketThread, HeartbeatSendsAckAgainAfterTheInterval)
{
    Harness h(R"(
send 0 _ex_ beginsessionok
expect 0 ack
send 0 ackreply
mark
expect 0 ack
since-mark 150 3000
send 0 ackreply
expect 0 ack
close
)");
    h.thread->setOption(SocketThread::kOptionHeartbeat, true);
    h.listener.react = [&](Command& command) {
        if (command.getArg(0) == "beginsessionok")
            h.thread->setHeartbeatEnabled(true);
    };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_EQ(h.listener.commands().size(), 1u); // the replies never reach the listener
}

TEST(SocketThread, HeartbeatNeedsBothTheOptionAndTheSession)
{
    Harness h(R"(
expect-silence 400
send 0 _ex_ beginsessionok
expect-silence 400
close
)");
    h.listener.react = [&](Command&) { h.thread->setHeartbeatEnabled(true); }; // option bit 2 clear
    h.thread->setOption(SocketThread::kOptionHeartbeat, false);
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
}

TEST(SocketThread, MissingAckReplyClosesTheConnection)
{
    Harness h(R"(
send 0 _ex_ beginsessionok
expect 0 ack
mark
expect-close 5000
since-mark 400 4000
)");
    h.thread->setOption(SocketThread::kOptionHeartbeat, true);
    h.listener.react = [&](Command&) { h.thread->setHeartbeatEnabled(true); };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_FALSE(h.thread->isConnected());
}

TEST(SocketThread, ServerAckIsAnsweredAndNotHandedOn)
{
    Harness h(R"(
send 0 ack
expect 0 ackreply
send 0 ackreply
send 1 hello
expect-silence 300
close
)");
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    const auto commands = h.listener.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id(), tov::kCmdHello);
}

// The receive time-out is on by default and runs from the last command; the
// first command has the (longer) greeting deadline instead.
TEST(SocketThread, ReceiveTimeOutRunsFromTheLastCommandByDefault)
{
    EXPECT_EQ(SocketThread(nullptr, nullptr).options(), SocketThread::kOptionReceiveTimeout);
    Harness h(R"(
expect-silence 700
send 1 hello
mark
expect-close 5000
since-mark 400 4000
)");
    h.thread->setOption(SocketThread::kOptionReceiveTimeout, true);
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
}

// A server that accepts and never speaks is left after the greeting deadline,
// whatever the options say.
TEST(SocketThread, SilentServerIsLeftAfterTheGreetingDeadline)
{
    auto timing = shortTiming();
    timing.greetingTimeout = 300ms;
    Harness h(R"(
mark
expect-close 5000
since-mark 250 4000
)",
        timing);
    h.thread->setOptions(0);
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
}

// A listener that throws ends the run as every other end does: the socket is
// closed, onClose runs, and posts are refused.
TEST(SocketThread, AThrowingListenerEndsTheRunTheNormalWay)
{
    Harness h(R"(
send 1 hello
expect-close 5000
)");
    h.listener.react = [](Command&) { throw std::runtime_error("listener failed"); };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    ASSERT_TRUE(h.closedOnce());
    EXPECT_TRUE(qvtest::waitFor([&] { return h.thread->active == 0; }));
    EXPECT_FALSE(h.thread->isConnected());
    EXPECT_FALSE(h.thread->post(Command(tov::kCmdAck)));
}

// Regression: after a reset and reconnect a new server received thousands
// of answers queued for the old connection before its own greeting.
TEST(SocketThread, CommandsQueuedForOneConnectionDieWithIt)
{
    Harness h(R"(
send 1 hello
expect-close 5000
accept
send 2 hello
expect 2 ack
close
)");
    std::atomic<int> reconnects { 0 };
    h.listener.react = [&](Command& command) {
        if (command.number() == 1) {
            // Queued, then the connection ends before the next pass can send them.
            for (int i = 0; i < 5; ++i)
                h.thread->post(Command(tov::kCmdAck, 100 + i));
            h.thread->socket()->close();
        } else {
            h.thread->post(Command(tov::kCmdAck, command.number()));
        }
    };
    h.listener.closed = [&] {
        if (reconnects++ > 0)
            return;
        if (h.thread->connect("127.0.0.1", h.peer.port()))
            h.thread->start();
    };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(qvtest::waitFor([&] { return h.listener.closes() == 2 && h.thread->active == 0; }));
}

TEST(SocketThread, TheSendQueueIsCappedByCountAndBytes)
{
    Harness h(R"(
expect-close 10000
accept
expect-close 10000
)");
    ASSERT_TRUE(h.connect()); // not started: nothing drains the queue
    h.thread->setQueueLimits(3, 1 << 20);
    for (int number = 1; number <= 3; ++number)
        EXPECT_TRUE(h.thread->post(Command(tov::kCmdAck, number)));
    EXPECT_FALSE(h.thread->post(Command(tov::kCmdAck, 4)));
    EXPECT_EQ(h.thread->queuedCount(), 3u);

    h.thread->close();
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.thread->queuedCount(), 0u); // a new connection starts empty
    h.thread->setQueueLimits(100, 1000);
    Command big(tov::kCmdEx, 1);
    big.setData(std::make_shared<Command::Payload>(400));
    EXPECT_TRUE(h.thread->post(big));
    EXPECT_TRUE(h.thread->post(big));
    EXPECT_FALSE(h.thread->post(big)); // 1200 bytes and more
    EXPECT_TRUE(h.thread->post(Command(tov::kCmdAck, 2)));
    big.setData(std::make_shared<Command::Payload>(5000));
    EXPECT_FALSE(h.thread->post(big)); // larger than the whole cap
}

// A server that stops reading: once the socket buffers are full the oldest
// command waits, and past the send time-out the connection is closed, while
// the capped queue refuses what comes meanwhile.
TEST(SocketThread, AStalledSendClosesTheConnection)
{
    auto timing = shortTiming();
    timing.sendTimeoutMs = 300;
    timing.writeWaitMs = 50;
    timing.receiveTimeout = 60s;
    timing.greetingTimeout = 60s;
    Harness h(R"(
sleep 20000
)",
        timing);
    h.thread->setQueueLimits(64, 4 << 20);
    ASSERT_TRUE(h.connectAndStart());
    // Small enough that each is written whole once the socket reports room,
    // so only the queue's age can notice the stall.
    Command small(tov::kCmdEx, 1);
    small.setData(std::make_shared<Command::Payload>(1024));
    bool refusedWhileConnected = false;
    const bool closed = qvtest::waitFor(
        [&] {
            if (!h.thread->post(small) && h.thread->isConnected())
                refusedWhileConnected = true;
            return h.listener.closes() == 1;
        },
        20s);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(refusedWhileConnected);
    EXPECT_FALSE(h.thread->isConnected());
}

// Regression: a reconnect from onClose cleared the owner's stop request, so
// the owner's close lost and the thread kept running on a new connection.
TEST(SocketThread, TheOwnersCloseWinsOverAReconnectFromOnClose)
{
    // The peer keeps listening, so a reconnect would find it.
    Harness h(R"(
send 1 hello
expect-close 5000
sleep 20000
)");
    std::atomic<int> attempts { 0 };
    std::atomic<bool> reconnected { false };
    h.listener.closed = [&] {
        if (attempts++ > 0)
            return;
        if (h.thread->connect("127.0.0.1", h.peer.port())) {
            reconnected = true;
            h.thread->start();
        }
    };
    ASSERT_TRUE(h.connectAndStart());
    ASSERT_TRUE(qvtest::waitFor([&] { return h.listener.commands().size() == 1; }));
    h.thread->close();
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(reconnected);
    EXPECT_FALSE(h.thread->isConnected());
    EXPECT_TRUE(qvtest::waitFor([&] { return h.thread->active == 0; }));
    // The owner may connect again once its close has returned.
    EXPECT_TRUE(h.connect());
}

TEST(SocketThread, CloseRequestWaitsForTheQueue)
{
    // The peer reads the last line late on a loaded machine, so the delay is
    // long enough that a close without it still shows.
    auto timing = shortTiming();
    timing.closeDelayMs = 500;
    Harness h(R"(
expect 1 ack
expect 2 ack
expect 3 ack
mark
expect-close 5000
since-mark 250 4000
)",
              timing);
    ASSERT_TRUE(h.connect());
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(h.thread->post(Command(tov::kCmdAck, number)));
    h.thread->setOption(SocketThread::kOptionCloseRequest, true);
    h.thread->start();
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
}

TEST(SocketThread, PostAfterTheEndIsRefused)
{
    Harness h(R"(
close
)");
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    ASSERT_TRUE(h.closedOnce());
    EXPECT_FALSE(h.thread->isConnected());
    EXPECT_FALSE(h.thread->post(Command(tov::kCmdAck)));
}

TEST(SocketThread, GarbageAndUnknownNamesReachTheListenerWithIdZero)
{
    Harness h(R"(
send 3 bogus x
raw \x01\x02garbage\xff\r\n
raw \r\n
send 4 hello
send 5 _ex_ datasize=3 blob
raw abc
expect-silence 200
close
)");
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    const auto commands = h.listener.commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].id(), tov::kCmdNull);
    EXPECT_EQ(commands[0].number(), 3);
    EXPECT_EQ(commands[0].getArg(0), "bogus");
    EXPECT_EQ(commands[1].id(), tov::kCmdNull);
    EXPECT_EQ(commands[2].id(), tov::kCmdNull); // the empty line
    EXPECT_EQ(commands[3].id(), tov::kCmdHello);
    ASSERT_NE(commands[4].data(), nullptr);
    EXPECT_EQ(std::string(commands[4].data()->begin(), commands[4].data()->end()), "abc");
}

TEST(SocketThread, PeerClosingMidLineEndsTheLoop)
{
    Harness h(R"(
send 1 hello
raw 2 hel
close
)");
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_EQ(h.listener.commands().size(), 1u);
}

TEST(SocketThread, StalledLineTimesOut)
{
    auto timing = shortTiming();
    timing.receiveTimeoutPerCommandMs = 300;
    Harness h(R"(
raw 2 hel
mark
expect-close 5000
since-mark 250 4000
)",
        timing);
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_TRUE(h.listener.commands().empty());
}

TEST(SocketThread, OversizedPayloadClosesTheConnection)
{
    Harness h(R"(
send 1 _ex_ datasize=999999999 blob
expect-close 5000
)");
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    EXPECT_TRUE(h.closedOnce());
    EXPECT_TRUE(h.listener.commands().empty());
}

TEST(SocketThread, OwnerCloseEndsABlockedLoopAtOnce)
{
    Harness h(R"(
expect-close 5000
)");
    ASSERT_TRUE(h.connectAndStart());
    ASSERT_TRUE(qvtest::waitFor([&] { return h.thread->runs == 1; }));
    h.thread->close();
    EXPECT_EQ(h.listener.closes(), 1);
    EXPECT_FALSE(h.thread->isConnected());
    h.expectPeerPassed();
}

// The listener reconnects from onClose, on the socket thread, the way the game's
// client does: the new run must not overlap the old run's tail.
TEST(SocketThread, ReconnectFromOnCloseStartsAFreshRun)
{
    Harness h(R"(
send 1 hello
close
accept
send 2 hello
expect 9 ack
close
)");
    h.thread->setOption(SocketThread::kOptionHeartbeat, true);
    h.listener.react = [&](Command& command) {
        if (command.number() == 1)
            h.thread->setHeartbeatEnabled(true); // must not carry over to the new run
        if (command.number() == 2)
            h.thread->post(Command(tov::kCmdAck, 9));
    };
    std::atomic<int> reconnects { 0 };
    h.listener.closed = [&] {
        if (reconnects++ > 0)
            return;
        h.thread->close(); // a stop from the socket thread itself detaches it
        if (h.thread->connect("127.0.0.1", h.peer.port()))
            h.thread->start();
        // Give the new run every chance to begin before this tail has ended.
        qvtest::waitFor([&] { return h.thread->runs == 2; }, 30ms);
    };
    ASSERT_TRUE(h.connectAndStart());
    h.expectPeerPassed();
    ASSERT_TRUE(qvtest::waitFor([&] { return h.listener.closes() == 2 && h.thread->active == 0; }));
    EXPECT_EQ(h.thread->runs, 2);
    EXPECT_FALSE(h.thread->overlapped);
    EXPECT_EQ(h.listener.commands().size(), 2u);
}

TEST(SocketThread, OwnerMayDropItsReferenceWhileTheLoopRuns)
{
    qvtest::ScriptedPeer peer(R"(
send 1 hello
expect-silence 100
close
)");
    Recorder listener;
    std::weak_ptr<SocketThread> watch;
    {
        auto thread = std::make_shared<SocketThread>(std::make_shared<TcpSocket>(), &listener);
        thread->bindSelf(thread);
        watch = thread;
        ASSERT_TRUE(thread->connect("127.0.0.1", peer.port()));
        thread->start();
    }
    // The run keeps the object alive until the loop has ended and told the listener.
    EXPECT_TRUE(peer.finished()) << peer.errors();
    EXPECT_TRUE(qvtest::waitFor([&] { return watch.expired(); }));
    EXPECT_EQ(listener.closes(), 1);
}

TEST(SocketThread, SwapListenerExchangesTheListeners)
{
    Recorder a;
    Recorder b;
    SocketThread one(nullptr, &a);
    SocketThread two(nullptr, &b);
    one.swapListener(two);
    EXPECT_FALSE(one.connect("127.0.0.1", 1)); // no socket
    EXPECT_FALSE(one.isConnected());
    EXPECT_FALSE(one.post(Command(tov::kCmdAck)));
    one.start(); // without a socket the loop ends at once and tells its listener
    one.stop();
    EXPECT_EQ(b.closes(), 1);
    EXPECT_EQ(a.closes(), 0);
}

} // namespace
