// The battle sight's hold on invitations as the server's "battlestatus" moves
// it: the recorded game up to a hand in progress, then status lines handed over
// by the client as from the socket thread.

#include "SightFixture.h"

#include "kren/battle/BattleSight.h"
#include "kren/client/session/Client.h"

#include <gtest/gtest.h>

namespace {

using kren::battle::BattleSight;
using krentest::Script;
using krentest::SightTable;

constexpr std::uint32_t held = BattleSight::holdInvitesFlag;

// A status without "canabort" means the table may not be left, so invitations
// are held; one with it leaves the hold as it was (the next hand's start lifts
// it). The client's abort flag follows every status.
TEST(BattleSightInvites, ABattleStatusWithoutCanAbortHoldsInvitations)
{
    struct Case {
        const char* line;
        bool heldBefore;
        bool heldAfter;
        bool abortAllowed;
    };
    const Case cases[] = {
        { "0 _ex_ battlestatus canabort", false, false, true },
        { "0 _ex_ battlestatus x canabort", false, false, true },
        { "0 _ex_ battlestatus", false, true, false },
        { "0 _ex_ battlestatus cannot", false, true, false },
        { "0 _ex_ battlestatus canabort", true, true, true },
        { "0 _ex_ battlestatus", true, true, false },
    };
    SightTable table;
    Script script("full_game.txt");
    table.setUp(script);
    table.feedThrough(script, 19);
    ASSERT_TRUE(table.sight);
    for (const Case& c : cases) {
        if (c.heldBefore) {
            table.sight->setSceneFlags(held);
        } else {
            table.sight->clearSceneFlags(held);
        }
        table.push(c.line);
        EXPECT_EQ((table.sight->sceneFlags() & held) != 0, c.heldAfter) << c.line;
        EXPECT_EQ(table.client->hasFlag(kren::client::Client::kAbortAllowed), c.abortAllowed) << c.line;
    }
}

} // namespace
