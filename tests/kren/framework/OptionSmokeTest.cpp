/*
 * Checks that a default store loads and reports width 1280.
 */
#include "kren/framework/MemoryOption.h"

#include <gtest/gtest.h>

TEST(OptionSmoke, builds)
{
    kren::framework::MemoryOption option;
    option.load();
    EXPECT_EQ(option.windowWidth, 1280);
}
