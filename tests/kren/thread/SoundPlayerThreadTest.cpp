// The sound player holds the sound library from its making to its termination, on the machine's
// null output so that the test needs no sound device.

#include "kren/sound/SoundPlayer.h"

#include <gtest/gtest.h>

#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundOutputDevice.h>

TEST(SoundPlayer, CreatesAndInitialisesTheLibraryAndTerminatesItOnce)
{
    vk::sound::SoundOutputDevice::select(vk::sound::SoundOutputDevice::kNull);
    {
        kren::sound::SoundPlayer player;
        ASSERT_NE(player.manager(), nullptr);
        EXPECT_EQ(vk::sound::SoundManager::getInstance(), player.manager());
        player.terminate();
        EXPECT_TRUE(player.isTerminated());
        EXPECT_EQ(player.manager(), nullptr);
        EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
        // Terminating again, and the destructor after it, do nothing.
        player.terminate();
    }
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
    // The destructor terminates a player that was not.
    {
        kren::sound::SoundPlayer player;
        EXPECT_NE(vk::sound::SoundManager::getInstance(), nullptr);
    }
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
}
