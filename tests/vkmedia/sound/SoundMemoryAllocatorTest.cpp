/*
 * Checks a static allocator that splits requests at 1024 bytes: smaller ones stay outside the
 * caller's pool, larger ones come from it, and without an instance both come from malloc. The
 * heaps are shared by the whole process, so a test that installs a pool detaches it with
 * createInstance(nullptr, 0) before the vector behind it is destroyed.
 */
#include "vkmedia/SoundMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vk::sound {
namespace {

// The range is half open: the address just past the pool's last byte counts as outside.
bool inside(const void* p, const std::vector<unsigned char>& pool)
{
    const auto* c = static_cast<const unsigned char*>(p);
    return c >= pool.data() && c < pool.data() + pool.size();
}

TEST(SoundMemoryAllocatorDeathTest, WithoutInstanceBothSizesUseTheProcessHeap)
{
    // In a fresh process, so that no other test has set up the heaps.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if getInfo emptied the text, which starts as "x" to make that
    // visible, and both requests succeeded.
    EXPECT_EXIT(
        {
            char info[64] = "x";
            SoundMemoryAllocator::getInfo(info, sizeof info);
            void* small = SoundMemoryAllocator::allocMem(1023);
            void* large = SoundMemoryAllocator::allocMem(1024);
            // Plain free must accept them: they came from malloc.
            std::free(small);
            std::free(large);
            std::exit(info[0] == 0 && small && large ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundMemoryAllocator, SmallRequestsLiveApartFromLargeOnes)
{
    std::vector<unsigned char> pool(1 << 20);
    SoundMemoryAllocator::createInstance(pool.data(), static_cast<int>(pool.size()));
    void* small = SoundMemoryAllocator::allocMem(1023);
    void* large = SoundMemoryAllocator::allocMem(1024);
    ASSERT_TRUE(small && large);
    EXPECT_FALSE(inside(small, pool));
    EXPECT_TRUE(inside(large, pool));
    std::memset(large, 7, 1024);

    // The block may move, so from here on only the returned pointer is used and freed.
    void* grown = SoundMemoryAllocator::reallocMem(large, 4096);
    EXPECT_TRUE(inside(grown, pool));
    // The product decides the heap, not either factor: 64 * 64 = 4096 is a large request, and byte
    // 4095 is its last.
    void* zeroed = SoundMemoryAllocator::callocMem(64, 64);
    ASSERT_TRUE(inside(zeroed, pool));
    EXPECT_EQ(static_cast<unsigned char*>(zeroed)[4095], 0);

    // No fall-back once the heap is set up and full.
    EXPECT_EQ(SoundMemoryAllocator::allocMem(2 << 20), nullptr);
    // The blocks go back while the pool they came from is still installed.
    SoundMemoryAllocator::freeMem(small);
    SoundMemoryAllocator::freeMem(grown);
    SoundMemoryAllocator::freeMem(zeroed);
    SoundMemoryAllocator::freeMem(nullptr);
    SoundMemoryAllocator::createInstance(nullptr, 0); // back to the process heap for large blocks
}

TEST(SoundMemoryAllocator, InfoReportsBothHeapsOnceManaged)
{
    std::vector<unsigned char> pool(1 << 20);
    SoundMemoryAllocator::createInstance(pool.data(), static_cast<int>(pool.size()));
    SoundMemoryAllocator::onStartManage();
    char info[128];
    SoundMemoryAllocator::getInfo(info, sizeof info);
    // The figures are free and total KiB of the large heap: bookkeeping takes a little of the
    // 1024, and the free part rounds down to 1023.
    EXPECT_EQ(std::string(info).substr(0, 26), "SOUNDMEM:L001023/001024(99");
    EXPECT_NE(std::string(info).find(" S00204"), std::string::npos) << info;
    EXPECT_NE(std::string(info).find("/002048("), std::string::npos) << info;

    // Taking 512 KiB leaves 1023 - 512 = 511 in the next report.
    void* block = SoundMemoryAllocator::allocMem(512 * 1024);
    SoundMemoryAllocator::getInfo(info, sizeof info);
    EXPECT_EQ(std::string(info).substr(0, 17), "SOUNDMEM:L000511/") << info;
    SoundMemoryAllocator::freeMem(block);

    // A short buffer still ends in a terminator.
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    SoundMemoryAllocator::getInfo(cut, sizeof cut);
    EXPECT_EQ(std::string(cut), "SOUNDME");
    SoundMemoryAllocator::getInfo(cut, 0);
    SoundMemoryAllocator::createInstance(nullptr, 0);
}

TEST(SoundMemoryAllocator, RejectsNegativeAndOverflowingSizes)
{
    EXPECT_EQ(SoundMemoryAllocator::allocMem(-1), nullptr);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would pass for a tiny request.
    EXPECT_EQ(SoundMemoryAllocator::callocMem(1 << 16, 1 << 16), nullptr);
    EXPECT_EQ(SoundMemoryAllocator::callocMem(-2, 8), nullptr);
}

} // namespace
} // namespace vk::sound
