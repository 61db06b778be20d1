// The client's two hand-over queues under load: a socket thread queues 10000 commands and a web worker
// posts 10000 events (and stores users) while the frame thread runs updates; every command reaches the
// scene and every event the context, once each and in the order each thread sent them.

#include "../support/ClientFixture.h"

#include "kren/client/session/Client.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using kren::client::Client;

class NumberedEvent : public zek::event::Event {
public:
    explicit NumberedEvent(int number)
        : number(number)
    {
    }
    const int number;
};

// Keeps the number of every soak command it is handed.
class CountingSight : public kren::sight::Sight {
public:
    uint32_t getKind() const override { return 908416692; }
    bool onServerMessage(const tov::Command& command) override
    {
        if (command.getArg(0) == "soak") {
            numbers.push_back(std::stoi(command.getArg(1)));
        }
        return true;
    }
    std::vector<int> numbers;
};

TEST(ClientSoakThreads, CommandsAndEventsFromTwoThreadsArriveOnceAndInOrder)
{
    constexpr int count = 10000;
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    auto sight = std::make_shared<CountingSight>();
    client.setCurrentSight(sight);

    std::atomic<bool> go { false };
    std::thread socketThread([&] {
        while (!go.load()) { }
        for (int n = 0; n < count; ++n) {
            tov::Command command = kren::server::makeExCommand("soak");
            command.addArgString(std::to_string(n));
            client.onCommand(command);
        }
    });
    std::thread worker([&] {
        while (!go.load()) { }
        for (int n = 0; n < count; ++n) {
            client.postEvent(std::make_shared<NumberedEvent>(n));
            if (n % 100 == 0) {
                client.storeUserInfoEntry(std::make_shared<kren::client::UserInfo>(1000 + n), { 1, 0, 0 });
            }
        }
    });
    go = true;

    auto& overlay = harness.context->front();
    const auto eventsSeen = [&] {
        std::lock_guard lock(overlay.mutex);
        int seen = 0;
        for (const auto& event : overlay.events) {
            seen += dynamic_cast<const NumberedEvent*>(event.get()) != nullptr ? 1 : 0;
        }
        return seen;
    };
    const bool delivered = qvtest::waitFor(
        [&] {
            client.update();
            // The frame thread reads what the worker writes.
            (void)client.findUserInfo(1000);
            return static_cast<int>(sight->numbers.size()) == count && eventsSeen() == count;
        },
        std::chrono::seconds(60));
    socketThread.join();
    worker.join();
    ASSERT_TRUE(delivered) << sight->numbers.size() << " commands, " << eventsSeen() << " events";

    for (int n = 0; n < count; ++n) {
        ASSERT_EQ(sight->numbers[static_cast<size_t>(n)], n);
    }
    std::lock_guard lock(overlay.mutex);
    int expected = 0;
    for (const auto& event : overlay.events) {
        if (const auto* numbered = dynamic_cast<const NumberedEvent*>(event.get())) {
            ASSERT_EQ(numbered->number, expected);
            ++expected;
        }
    }
    EXPECT_TRUE(client.incoming().empty());
    EXPECT_TRUE(client.findUserInfo(1000 + 9900));
}

} // namespace
