/*
 * Exercises an allocator that keeps its own records inside a block of memory supplied by the
 * caller. The tests watch it from outside, through returned addresses, the number of free blocks
 * and the free byte count. Most follow one path: allocate, disturb the layout, free, then expect a
 * single free block, which shows that neighbours were merged. Address checks also pin down where a
 * request is placed, so a change of search order or header layout can fail them even if the memory
 * stays usable.
 */
#include "sound/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace vk::sound {
namespace {

// Owns the memory that the manager lives in. The destructor body runs before the members go, so
// the manager is destroyed while its block still exists. The 32 spare bytes leave room for a
// skewed start.
struct Heap {
    explicit Heap(int size, int skew = 0)
        : block(static_cast<std::size_t>(size) + 32)
    {
        manager = MemoryManager::create(block.data() + skew, size);
    }
    ~Heap() { MemoryManager::destroy(manager); }
    std::vector<unsigned char> block;
    MemoryManager* manager = nullptr;
};

TEST(MemoryManager, LayoutFollowsTheBlockSize)
{
    // One free block of ((size - gap) rounded down to 16) - 96 bytes.
    for (int skew : { 0, 1, 7, 15 }) {
        std::vector<unsigned char> raw(4096 + 64);
        const auto base = reinterpret_cast<std::uintptr_t>(raw.data());
        // Rounds up to a multiple of 16 first, so that skew alone decides the misalignment. With
        // skew 7 the gap is 9: 4000 - 9 = 3991, rounded down to 3984, less 96 gives 3888 usable
        // bytes. With skew 0 it is 3904.
        unsigned char* block = raw.data() + ((16 - base % 16) % 16) + skew;
        const int gap = skew ? 16 - skew : 0;
        MemoryManager* m = MemoryManager::create(block, 4000);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->usableSize(), ((4000 - gap) & ~15) - 96) << "skew " << skew;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % 16, 0u);
        void* p = m->allocate(16, false, 16);
        EXPECT_EQ(static_cast<unsigned char*>(p), reinterpret_cast<unsigned char*>(m) + 96);
        MemoryManager::destroy(m);
    }
    // Even if the array happens to be aligned, 100 rounds down to 96 and the 96 bytes of overhead
    // leave nothing for data.
    unsigned char tiny[100];
    EXPECT_EQ(MemoryManager::create(tiny, 100), nullptr);
    EXPECT_EQ(MemoryManager::create(nullptr, 4096), nullptr);
}

TEST(MemoryManager, DataIsAlignedAndDisjoint)
{
    Heap heap(64 * 1024);
    std::vector<std::pair<unsigned char*, int>> blocks;
    for (int size : { 1, 15, 16, 17, 100, 1000, 3 }) {
        auto* p = static_cast<unsigned char*>(heap.manager->allocate(size, false, 16));
        ASSERT_TRUE(p);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::memset(p, 0xab, static_cast<std::size_t>(size));
        blocks.emplace_back(p, size);
    }
    // Sorted by address, because the order of allocation need not be the order in memory.
    // Neighbours must then lie at least 16 bytes apart, counted from the end of the requested
    // size.
    std::sort(blocks.begin(), blocks.end());
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second + 16);
    EXPECT_EQ(heap.manager->allocate(0, false, 16), nullptr);
    EXPECT_EQ(heap.manager->allocate(-5, false, 16), nullptr);
    EXPECT_EQ(heap.manager->allocate(1 << 30, false, 16), nullptr);
}

TEST(MemoryManager, FreeingThreeNeighboursInAnyOrderLeavesOneBlock)
{
    // Starts sorted, since next_permutation ends at the last ordering and would otherwise skip
    // some of the six. Order 0, 2, 1 is the case where the last free has to join free blocks on
    // both sides.
    std::array<int, 3> order = { 0, 1, 2 };
    do {
        Heap heap(8192);
        const std::int64_t empty = heap.manager->freeBytes();
        void* p[3];
        for (auto& q : p)
            q = heap.manager->allocate(100, false, 16);
        for (int i : order)
            heap.manager->free(p[i]);
        EXPECT_EQ(heap.manager->freeBlockCount(), 1);
        EXPECT_EQ(heap.manager->freeBytes(), empty);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MemoryManager, SplitsOnlyWhenTheRestHoldsAHeaderAndData)
{
    // Make a free block of exactly 160 bytes between two used ones.
    Heap heap(8192);
    // The used blocks on either side keep the freed hole from merging, so its size stays at
    // exactly 160.
    void* before = heap.manager->allocate(16, false, 16);
    void* hole = heap.manager->allocate(160, false, 16);
    void* after = heap.manager->allocate(16, false, 16);
    ASSERT_TRUE(before && hole && after);
    heap.manager->free(hole);
    const int blocks = heap.manager->freeBlockCount();

    // 48 bytes longer than the request: split, the rest stays free.
    void* split = heap.manager->allocate(112, false, 16);
    EXPECT_EQ(split, hole);
    // The count is unchanged because the 48-byte rest takes the hole's place in the list. Freeing
    // the split block then joins it with that rest, restoring the 160 bytes for the next case.
    EXPECT_EQ(heap.manager->freeBlockCount(), blocks);
    heap.manager->free(split);

    // 16 bytes longer: handed out whole, the hole leaves the list.
    void* whole = heap.manager->allocate(144, false, 16);
    EXPECT_EQ(whole, hole);
    EXPECT_EQ(heap.manager->freeBlockCount(), blocks - 1);
}

TEST(MemoryManager, FromTopTakesTheHighEnd)
{
    Heap heap(8192);
    auto* low = static_cast<unsigned char*>(heap.manager->allocate(64, false, 16));
    auto* high = static_cast<unsigned char*>(heap.manager->allocate(64, true, 16));
    ASSERT_TRUE(low && high);
    EXPECT_GT(high, low + 4096);
    const auto* base = reinterpret_cast<const unsigned char*>(heap.manager);
    // 96 bytes of overhead plus the usable size is the end of the heap, and the high block must
    // finish exactly there.
    EXPECT_EQ(high + 64, base + 96 + heap.manager->usableSize());
    heap.manager->free(high);
    heap.manager->free(low);
    EXPECT_EQ(heap.manager->freeBlockCount(), 1);
}

TEST(MemoryManager, LargeAlignmentsGiveAlignedDataAndReturnTheLeadingPiece)
{
    for (unsigned alignment : { 32u, 64u, 128u, 4096u }) {
        Heap heap(64 * 1024);
        const std::int64_t empty = heap.manager->freeBytes();
        void* pad = heap.manager->allocate(16, false, 16); // shifts the next block off alignment
        auto* p = static_cast<unsigned char*>(heap.manager->allocate(200, false, alignment));
        ASSERT_TRUE(p) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
        std::memset(p, 1, 200);
        heap.manager->free(p);
        heap.manager->free(pad);
        // Bytes skipped to reach the boundary must come back too; a lost leading piece would show
        // here as a smaller total or a second free block.
        EXPECT_EQ(heap.manager->freeBytes(), empty) << alignment;
        EXPECT_EQ(heap.manager->freeBlockCount(), 1) << alignment;
    }
}

TEST(MemoryManager, ReallocateGrowsInPlaceWhenTheNeighbourIsFree)
{
    Heap heap(8192);
    auto* p = static_cast<unsigned char*>(heap.manager->allocate(32, false, 16));
    std::iota(p, p + 32, 0);
    EXPECT_EQ(heap.manager->reallocate(p, 20), p); // already long enough
    EXPECT_EQ(heap.manager->reallocate(p, 200), p); // cut from the free block behind
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(p[i], i);

    // Blocked behind: moves, keeps the bytes, frees the old place.
    void* wall = heap.manager->allocate(16, false, 16);
    // The wall sits right behind p, so growing to 1000 bytes cannot extend it in place.
    auto* moved = static_cast<unsigned char*>(heap.manager->reallocate(p, 1000));
    ASSERT_TRUE(moved);
    EXPECT_NE(moved, p);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(moved[i], i);
    EXPECT_EQ(heap.manager->allocate(200, false, 16), p); // the old place is free again

    EXPECT_EQ(heap.manager->reallocate(nullptr, 0), nullptr);
    EXPECT_EQ(heap.manager->reallocate(moved, 0), nullptr); // frees
    EXPECT_EQ(heap.manager->reallocate(wall, 1 << 30), nullptr);
}

TEST(MemoryManager, AllocateZeroedClearsAndChecksTheProduct)
{
    Heap heap(8192);
    auto* p = static_cast<unsigned char*>(heap.manager->allocate(256, false, 16));
    // The heap's vector starts out as zeros, so the bytes are dirtied first. The later check that
    // z equals p makes sure these same bytes come back and were really cleared.
    std::memset(p, 0xff, 256);
    heap.manager->free(p);
    auto* z = static_cast<unsigned char*>(heap.manager->allocateZeroed(16, 16));
    ASSERT_EQ(z, p);
    EXPECT_TRUE(std::all_of(z, z + 256, [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(heap.manager->allocateZeroed(1 << 16, 1 << 16), nullptr); // product overflows int
    EXPECT_EQ(heap.manager->allocateZeroed(-1, 16), nullptr);
}

TEST(MemoryManager, FreeIgnoresForeignPointersAndSecondFrees)
{
    Heap heap(8192);
    int outside = 0;
    void* p = heap.manager->allocate(64, false, 16);
    heap.manager->free(&outside);
    heap.manager->free(nullptr);
    heap.manager->free(p);
    // By now the block has merged into the one free block. Counting it again would push the free
    // bytes above the usable size.
    heap.manager->free(p);
    EXPECT_EQ(heap.manager->freeBlockCount(), 1);
    EXPECT_EQ(heap.manager->freeBytes(), heap.manager->usableSize());
}

TEST(MemoryManager, ExhaustionAnswersNullAndRecovers)
{
    Heap heap(4096);
    std::vector<void*> taken;
    while (void* p = heap.manager->allocate(100, false, 16))
        taken.push_back(p);
    EXPECT_GT(taken.size(), 20u);
    EXPECT_EQ(heap.manager->allocate(100, false, 16), nullptr);
    for (void* p : taken)
        heap.manager->free(p);
    EXPECT_EQ(heap.manager->freeBlockCount(), 1);
    // A request for the whole usable size fits only if the freed blocks have merged back into one
    // with no bytes lost.
    EXPECT_TRUE(heap.manager->allocate(heap.manager->usableSize(), false, 16));
}

} // namespace
} // namespace vk::sound
