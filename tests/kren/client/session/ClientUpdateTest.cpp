// The client's per-frame hand-over: queued game-server commands go to the current scene one at a time,
// queued events to the context; without a scene both wait, while the drain is paused only commands
// wait, and a "battle" message stops the drain for the frame. Also the session reset and the id
// reader.

#include "../../support/ClientFixture.h"

#include "kren/client/session/Client.h"
#include "kren/event/ErrorEvent.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Client;
using krentest::line;

// Checks what one client frame hands over and what a session reset clears. Commands from
// onCommand() and events from postEvent() wait in separate queues until update() passes commands
// to the current scene and events to the context. These numbered events make the order of arrival
// visible, and numbersSeen() reads it back. Tests that need a delivery enter a scene first, while
// those about waiting or resetting leave it out so that the queues stay filled. The last test
// reads ids from text and needs no client.
class NumberedEvent : public zek::event::Event {
public:
    explicit NumberedEvent(int number)
        : number(number)
    {
    }
    const int number;
};

std::vector<int> numbersSeen(krentest::RecordingOverlay& overlay)
{
    // The overlay's event list is shared, so it is read under its lock.
    std::lock_guard lock(overlay.mutex);
    std::vector<int> numbers;
    for (const auto& event : overlay.events) {
        // Other event kinds are skipped, so events the client posts for itself cannot disturb the
        // order check.
        if (const auto* numbered = dynamic_cast<const NumberedEvent*>(event.get())) {
            numbers.push_back(numbered->number);
        }
    }
    return numbers;
}

TEST(ClientUpdate, WithoutSceneNothingIsDrainedAndLaterAllArrivesInOrder)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    tov::Command first = line("0 _ex_ restorefinish");
    client.onCommand(first);
    tov::Command second = line("0 _ex_ gametime 10 20");
    client.onCommand(second);
    client.postEvent(std::make_shared<NumberedEvent>(1));
    client.postEvent(std::make_shared<NumberedEvent>(2));
    // With no scene this frame must leave both commands queued and hold both events back.
    client.update();
    EXPECT_EQ(client.incoming().size(), 2u);
    EXPECT_TRUE(numbersSeen(harness.context->front()).empty());

    harness.enterSight();
    client.update();
    EXPECT_EQ(harness.sight->seen, (std::vector<std::string> { "restorefinish", "gametime" }));
    EXPECT_EQ(numbersSeen(harness.context->front()), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(client.incoming().empty());
}

TEST(ClientUpdate, PausedDrainLetsEventsFlowAndKeepsCommandsForTheNextScene)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    harness.enterSight();
    // Unlike having no scene, this flag stops only the commands.
    client.setFlags(Client::kCommandDrainPaused);
    tov::Command command = line("0 _ex_ restorefinish");
    client.onCommand(command);
    client.postEvent(std::make_shared<NumberedEvent>(7));
    client.update();
    EXPECT_TRUE(harness.sight->seen.empty());
    EXPECT_EQ(numbersSeen(harness.context->front()), (std::vector<int> { 7 }));

    auto next = std::make_shared<krentest::FakeSight>(harness.client, 1049029527);
    // The command was queued under the old scene but goes to whichever scene is current when it is
    // drained, so the old one never sees it.
    client.setCurrentSight(next);
    EXPECT_EQ(client.getPreviousSightKind(), 1441314784u);
    EXPECT_EQ(client.getCurrentSightKind(), 1049029527u);
    client.clearFlags(Client::kCommandDrainPaused);
    client.update();
    EXPECT_EQ(next->seen, (std::vector<std::string> { "restorefinish" }));
}

TEST(ClientUpdate, BattleMessageStopsTheDrainForTheFrame)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    harness.enterSight();
    // The battle message sits in the middle, so that one command is handed over before it and one
    // is held back after it.
    for (const char* text : { "0 _ex_ restorefinish", "0 _ex_ battle 3 key", "0 _ex_ gametime 1 2" }) {
        tov::Command command = line(text);
        client.onCommand(command);
    }
    client.update();
    EXPECT_EQ(harness.sight->seen, (std::vector<std::string> { "restorefinish", "battle" }));
    EXPECT_EQ(client.incoming().size(), 1u);
    // The scene's pause keeps the rest for the next scene.
    client.update();
    EXPECT_EQ(client.incoming().size(), 1u);
    // The pause set with the battle message outlasts the frame. Once it is cleared, the waiting
    // "gametime" goes out in the next update.
    client.clearFlags(Client::kCommandDrainPaused);
    client.update();
    // back() on an empty vector is undefined, so the test ends here instead of reading it.
    ASSERT_FALSE(harness.sight->seen.empty());
    EXPECT_EQ(harness.sight->seen.back(), "gametime");
}

TEST(ClientUpdate, BusyWhileAnEventWaitsOrTheWebServiceWorksOrReconnecting)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    EXPECT_FALSE(client.isBusy());
    // The event alone makes the client busy. It takes a scene and an update to hand it over and
    // make the client idle again.
    client.postEvent(std::make_shared<NumberedEvent>(1));
    EXPECT_TRUE(client.isBusy());
    harness.enterSight();
    client.update();
    EXPECT_FALSE(client.isBusy());
    harness.context->web->busy = true;
    EXPECT_TRUE(client.isBusy());
    harness.context->web->busy = false;
    // The queue is empty and the web service idle by now, so the reconnecting flag is the sole
    // cause.
    client.setFlags(Client::kReconnecting);
    EXPECT_TRUE(client.isBusy());
}

TEST(ClientUpdate, ResetSessionReturnsToTheConstructedStateAndIsIdempotent)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    client.setFlags(Client::kLoginSent | Client::kReconnecting | Client::kLoggedIn | Client::kClosedByClient
        | Client::kBattleRecordDiscarded | Client::kRestoringGame | Client::kBattleSetUp);
    tov::Command command = line("0 _ex_ restorefinish");
    // No scene is entered in this test, so the command stays queued until the reset clears it.
    client.onCommand(command);
    auto invite = std::make_shared<kren::client::InviteBattle>();
    // One object can sit in the three queues, because only their emptiness is checked afterwards.
    client.inviteQueue().push(invite);
    client.matchQueue().push(invite);
    client.notMatchQueue().push(invite);
    client.postEvent(std::make_shared<NumberedEvent>(1));
    // Moves the request fields away from their defaults, so that the reset has something to undo.
    client.requestDeskGame("desk-1");
    // The second round resets a session that is already clear and must end in the same state.
    for (int round = 0; round < 2; ++round) {
        client.resetSession();
        // The mask limits the check to the seven flags set above and says nothing about other
        // bits.
        EXPECT_EQ(client.flags()
                & (Client::kLoginSent | Client::kReconnecting | Client::kLoggedIn | Client::kClosedByClient
                    | Client::kBattleRecordDiscarded | Client::kRestoringGame | Client::kBattleSetUp),
            0u);
        EXPECT_TRUE(client.incoming().empty());
        EXPECT_TRUE(client.inviteQueue().empty());
        EXPECT_TRUE(client.matchQueue().empty());
        EXPECT_TRUE(client.notMatchQueue().empty());
        EXPECT_EQ(client.getRequestArea(), -1);
        EXPECT_EQ(client.getRequestMode(), -1);
        EXPECT_EQ(client.getBattleArea(), -1);
        EXPECT_EQ(client.getBattleMode(), -1);
        EXPECT_EQ(client.getDeskId(), "");
    }
    // The event queue keeps its events.
    EXPECT_EQ(client.queuedEventCount(), 1u);
}

TEST(ClientUpdate, LogoutRunsTheReturnCallbackOnceAndResetsTheWebSession)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    int returns = 0;
    client.setReturnCallback([&] { ++returns; });
    // taken() returns the recorded calls and clears them, which keeps calls made during setup out
    // of the counts below.
    harness.context->web->taken();
    client.logout(false);
    client.logout(true);
    // Two logouts run the callback once in total, yet both reach the web session, one as "reset"
    // and one as "reset keep".
    EXPECT_EQ(returns, 1);
    const auto calls = harness.context->web->taken();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reset"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reset keep"), 1);
}

TEST(ClientUpdate, IncomingQueueIsCapped)
{
    krentest::ClientHarness harness;
    auto& client = *harness.client;
    // The comparison with <= sends one command more than the cap, and the queue must still hold
    // exactly the cap.
    for (size_t n = 0; n <= Client::kMaxIncomingCommands; ++n) {
        tov::Command command = kren::server::makeExCommand("flood");
        client.onCommand(command);
    }
    EXPECT_EQ(client.incoming().size(), Client::kMaxIncomingCommands);
    harness.enterSight();
    // Draining has no smaller limit per frame: one update empties even a full queue.
    client.update();
    EXPECT_TRUE(client.incoming().empty());
}

TEST(ClientUpdate, ParseIdReadsTheLeadingNumberOrRefuses)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> id;
    };
    // Leading spaces and a plus sign are accepted, and reading stops at the first character that
    // is no digit, so "  42abc" gives 42. A minus sign wraps within 32 bits, so -1 becomes
    // 4294967295. A number too large for 32 bits is refused, not wrapped, and text without digits
    // gives no id, which stays distinct from id 0.
    const Case cases[] = {
        { "123", 123u },
        { "  42abc", 42u },
        { "+7", 7u },
        { "-1", 4294967295u },
        { "4294967295", 4294967295u },
        { "4294967296", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "-", std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kren::client::parseId(c.text), c.id) << c.text;
    }
}

} // namespace
