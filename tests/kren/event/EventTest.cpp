/*
 * Builds events directly, without a scene or a dispatcher, and checks what a receiver can read
 * from them. Receivers choose by dynamic type first and look at the fields afterwards, so
 * unrelated event classes must not pass for one another. The static helpers that turn a setting
 * type into a mask and text arguments into player results are checked as plain functions.
 */
#include "kren/event/Event.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/CloseErrorEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/JumpEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/TovLoginEvent.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kren::event;

TEST(Events, ReceiversTellThemApartByType)
{
    const std::vector<std::shared_ptr<zek::event::Event>> events = {
        std::make_shared<ErrorEvent>(1, 2, 3, "message", "title"),
        std::make_shared<CloseErrorEvent>(1, 2, 3, "message", "title"),
        std::make_shared<JumpEvent>(JumpEvent::title),
        std::make_shared<kren::event::Event>(kren::event::Event::shopListLoaded),
    };
    int errors = 0;
    int generic = 0;
    for (const auto& event : events) {
        // CloseErrorEvent takes the same arguments but must not be counted as an ErrorEvent.
        errors += dynamic_cast<const ErrorEvent*>(event.get()) != nullptr ? 1 : 0;
        if (const auto* plain = dynamic_cast<const kren::event::Event*>(event.get())) {
            ++generic;
            EXPECT_EQ(plain->kind, 10);
            EXPECT_EQ(plain->node, nullptr);
            EXPECT_EQ(plain->pressPoint.x, 0);
            EXPECT_EQ(plain->modifiers, 0);
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(generic, 1);
    const auto& error = static_cast<const ErrorEvent&>(*events[0]);
    EXPECT_EQ(error.kind, 1);
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.detail, 3);
    EXPECT_EQ(error.message, "message");
    EXPECT_EQ(error.title, "title");
}

TEST(Events, BattleSettingMaskForEveryType)
{
    // Types 0 to 2 give one bit each, 1 << type; type 3 gives all three, 1 + 2 + 4 = 7. Other
    // types give 0.
    const std::pair<int, int> rows[]
        = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 7 }, { 4, 0 }, { -1, 0 }, { 100, 0 } };
    for (const auto& [type, mask] : rows) {
        EXPECT_EQ(BattleSettingEvent::maskForType(type), mask) << type;
    }
}

TEST(Events, FinishGameKeepsTheFirstRecordOfARepeatedPlayer)
{
    // After the command name come groups of five: a player and four values. The second group for 7
    // is ignored, and the incomplete "3", "1" at the end is dropped.
    const std::vector<std::string> arguments = { "finish", "7", "1", "2", "3", "4", "9", "5", "6", "7", "8",
        "7", "-1", "-2", "-3", "-4", "3", "1" };
    const auto results = FinishGameEvent::readResults(arguments);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at(7).values, (std::array<int32_t, 4> { 1, 2, 3, 4 }));
    EXPECT_EQ(results.at(9).values, (std::array<int32_t, 4> { 5, 6, 7, 8 }));
    // Texts that are no numbers read as 0; nothing is thrown.
    const auto odd = FinishGameEvent::readResults({ "x", "abc", "99999999999", "+5", "", "-" });
    ASSERT_EQ(odd.size(), 1u);
    // "abc" makes player 0, the number too large for 32 bits becomes 0, and "+5" is read as 5.
    EXPECT_EQ(odd.at(0).values, (std::array<int32_t, 4> { 0, 5, 0, 0 }));
    EXPECT_TRUE(FinishGameEvent::readResults({}).empty());
}

TEST(Events, SetsAndFlagsAreCarriedAsGiven)
{
    const OnlineUserEvent online({ 3, 1 }, { 2 });
    EXPECT_EQ(online.online, (std::set<uint32_t> { 1, 3 }));
    EXPECT_EQ(online.offline, (std::set<uint32_t> { 2 }));
    EXPECT_TRUE(TovLoginEvent(true).reconnect);
}
