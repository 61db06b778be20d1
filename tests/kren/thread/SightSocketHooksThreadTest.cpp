// The scene hooks that the client calls on the game-server socket thread hand their work to the frame
// thread: a connection loss reported from another thread while the frame thread keeps running frames
// closes the shown invitation on the frame thread only.

#include "../sight/SceneFixture.h"

#include "WaitFor.h"
#include "engine/sight/SightManager.h"
#include "kren/client/session/InviteBattle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(SightSocketHooksThreads, AConnectionLossFromTheSocketThreadClosesTheInviteOnTheFrameThread)
{
    krentest::SceneHarness h;
    h.context->sightManager()->changeSight(h.scene, nullptr);
    h.scene->createUiManager();
    h.dialogs({ kren::sight::Sight::inviteDialogType });
    for (int round = 0; round < 50; ++round) {
        auto invite = std::make_shared<kren::client::InviteBattle>();
        invite->notice = kren::sight::Sight::inviteDialogType;
        invite->userId = 5;
        invite->key = "K";
        h.client->inviteQueue().push(invite);
        h.scene->showNextInvite();
        ASSERT_TRUE(h.scene->isDialogOpen(kren::sight::Sight::inviteDialogType));

        std::atomic<bool> reported { false };
        std::thread socket([&] {
            h.scene->onConnectionLost();
            h.scene->onReconnected(true);
            reported = true;
        });
        // The frame thread goes on with its frames (and its own use of the scene) meanwhile.
        const bool closed = qvtest::waitFor([&] {
            h.context->updateFrame();
            return reported.load() && !h.scene->isDialogOpen(kren::sight::Sight::inviteDialogType);
        });
        socket.join();
        ASSERT_TRUE(closed);
        EXPECT_EQ(h.scene->currentInvite(), nullptr);
        h.client->inviteQueue().clear();
    }
}
