#include "sound/OsMemAlloc128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vk::sound {
namespace {

TEST(OsMemAlloc128, AlignedBlocksKeepTheirLengthAndFreeCleanly)
{
    for (int length : { 0, 1, 127, 1000, 65536 }) {
        auto* p = static_cast<unsigned char*>(os_memalloc_128(length));
        ASSERT_TRUE(p) << length;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 128, 0u);
        // The whole length is usable (ASan checks the bounds).
        std::memset(p, 0x5c, static_cast<std::size_t>(length));
        // The stored length does not overlap the stored raw pointer.
        EXPECT_EQ(os_memlength_128(p), length);
        os_memfree_128(p);
    }
    os_memfree_128(nullptr);
    EXPECT_EQ(os_memalloc_128(-1), nullptr);
}

} // namespace
} // namespace vk::sound
