// The frame queue's slot cycle: display order, popping to the end, clearing,
// and the slot held for the caller while it copies the pixels.

#include "theora/TheoraFrameQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace vk::theora;

namespace {

// Fills the next free slot as frame number n and marks it ready.
TheoraVideoFrame* decode(TheoraFrameQueue& q, int n)
{
    TheoraVideoFrame* f = q.acquireFreeSlot();
    if (f) {
        f->number = n;
        f->time = static_cast<float>(n);
        q.markReady(f);
    }
    return f;
}

} // namespace

TEST(TheoraFrameQueue, SlotsCycleInDisplayOrder)
{
    TheoraFrameQueue q(nullptr);
    ASSERT_TRUE(q.setSize(3, 1000));
    EXPECT_EQ(q.size(), 3);
    EXPECT_EQ(q.frontReady(), nullptr);
    for (int n = 0; n < 3; ++n)
        ASSERT_NE(decode(q, n), nullptr);
    EXPECT_EQ(q.acquireFreeSlot(), nullptr) << "every slot in use";
    EXPECT_EQ(q.readyCount(), 3);
    EXPECT_EQ(q.frontReady()->number, 0);
    EXPECT_EQ(q.secondReady()->number, 1);
    q.pop();
    decode(q, 3);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_NE(q.frontReady(), nullptr);
        EXPECT_EQ(q.frontReady()->number, n);
        q.pop();
    }
    EXPECT_EQ(q.readyCount(), 0);
    EXPECT_EQ(q.frontReady(), nullptr);

    // A slot being decoded (in use, not ready) at the front hides the rest.
    TheoraVideoFrame* pending = q.acquireFreeSlot();
    ASSERT_NE(pending, nullptr);
    decode(q, 5);
    EXPECT_EQ(q.frontReady(), nullptr);
    q.releaseSlot(pending);
    q.clear();
    EXPECT_EQ(q.readyCount(), 0);
    for (int n = 0; n < 3; ++n)
        EXPECT_NE(q.acquireFreeSlot(), nullptr) << "clear frees every slot";
}

TEST(TheoraFrameQueue, BuffersAreAlignedAndZeroFilled)
{
    TheoraFrameQueue q(nullptr);
    ASSERT_TRUE(q.setSize(2, 4096 + 3));
    TheoraVideoFrame* f = q.acquireFreeSlot();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->pixels()) % 128, 0u);
    EXPECT_EQ(f->bufferSize(), 4096u + 3);
    int sum = 0;
    for (std::size_t i = 0; i < f->bufferSize(); ++i)
        sum |= f->pixels()[i];
    EXPECT_EQ(sum, 0);
    ASSERT_TRUE(q.setSize(0, 100));
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(q.acquireFreeSlot(), nullptr);
}

// The slots of a 1280x720 RGBx movie are in memory once the queue is sized: the first conversion
// into each one takes no page faults on the decode thread.
TEST(TheoraFrameQueue, SlotPagesAreInMemoryOnceSized)
{
    TheoraFrameQueue q(nullptr);
    const std::size_t bytes = std::size_t { 1280 } * 720 * 4;
    ASSERT_TRUE(q.setSize(2, bytes));
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < 2; ++i) {
        TheoraVideoFrame* f = q.acquireFreeSlot();
        ASSERT_NE(f, nullptr);
        const auto begin = reinterpret_cast<std::uintptr_t>(f->pixels()) & ~(page - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(f->pixels()) + f->bufferSize();
        std::vector<unsigned char> resident((end - begin + page - 1) / page);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
        std::size_t missing = 0;
        for (const unsigned char r : resident)
            missing += (r & 1) ? 0 : 1;
        EXPECT_EQ(missing, 0u) << "of " << resident.size() << " pages of slot " << i;
    }
}

TEST(TheoraFrameQueue, AHeldSlotIsNotRefilledUntilTheNextFrameIsAsked)
{
    // The caller copies the frame it was handed while the decode thread goes
    // on: popping or clearing must not give that slot back to the decoder.
    TheoraFrameQueue q(nullptr);
    ASSERT_TRUE(q.setSize(2, 64));
    TheoraVideoFrame* shown = decode(q, 0);
    decode(q, 1);
    q.hold(shown);
    q.pop(); // the end-of-clip case: the frame left the ready ones
    EXPECT_EQ(q.frontReady()->number, 1) << "a held, popped slot is invisible";
    EXPECT_EQ(q.readyCount(), 1);
    EXPECT_EQ(q.acquireFreeSlot(), nullptr) << "the held slot stays in use";

    q.clear(); // a seek on the decode thread
    TheoraVideoFrame* next = q.acquireFreeSlot();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, shown);
    EXPECT_EQ(q.acquireFreeSlot(), nullptr);
    q.markReady(next);
    EXPECT_EQ(q.frontReady(), next) << "the held slot does not hide the ones behind it";

    q.hold(next); // the next frame is asked for: the old one is let go
    q.pop();
    TheoraVideoFrame* reused = q.acquireFreeSlot();
    EXPECT_EQ(reused, shown);
    q.hold(nullptr);
    EXPECT_NE(q.acquireFreeSlot(), nullptr) << "let go of the last one too";
}
