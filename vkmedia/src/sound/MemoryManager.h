#pragma once

// An address-ordered first-fit heap over one fixed block of memory. The
// manager object itself lies at the start of the block; every block it hands
// out has a 16-byte header (next free, previous free, length, as 32-bit
// offsets from the manager) and 16-byte aligned data. Freeing coalesces with
// both neighbours. No lock: the owner serialises calls.

#include "vosk/OggAllocatorInterface.h"

#include <cstddef>
#include <cstdint>

namespace vk::sound {

class MemoryManager final : public vosk::ogg_allocator_interface {
public:
    // Builds a manager at the first 16-byte aligned address of (block, size);
    // null when the block is too small to hold the manager and one block.
    static MemoryManager* create(void* block, int size);
    // Ends a manager made by create; the block itself belongs to the caller.
    static void destroy(MemoryManager* manager);

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* allocate(int size, bool fromTop, unsigned alignment) override;
    void* allocateZeroed(int count, int size) override;
    void* reallocate(void* p, int size) override;
    void free(void* p) override;

    // True when p lies in the managed area (the first block up to its end).
    bool contains(const void* p) const;
    int usableSize() const { return m_usable; }
    // Sum of the data lengths of the free blocks.
    std::int64_t freeBytes() const;
    int freeBlockCount() const { return static_cast<int>(m_freeCount); }

private:
    struct Header {
        std::uint32_t next; // offset of the next free block, 0 for none
        std::uint32_t prev; // offset of the previous free block, 0 for none
        std::uint32_t length; // bytes of data behind the header, a multiple of 16
        std::uint32_t unused;
    };
    static constexpr std::uint32_t kHeaderSize = 16;
    // The manager's own bytes in front of the first block.
    static constexpr std::uint32_t kOwnSize = 80;

    explicit MemoryManager(int usable);

    Header* header(std::uint32_t offset) const;
    std::uint32_t offsetOf(const void* p) const;
    void unlink(std::uint32_t offset);
    // Puts the block at offset into the list between prev and next.
    void linkBetween(std::uint32_t offset, std::uint32_t prev, std::uint32_t next);
    // Takes d bytes out of the free block at offset; answers the used block.
    std::uint32_t take(std::uint32_t offset, std::uint32_t d, bool fromTop);
    void insertFree(std::uint32_t offset);

    std::uint32_t m_head = 0;
    std::uint32_t m_tail = 0;
    std::uint32_t m_freeCount = 0;
    int m_usable = 0;
    std::uint32_t m_first = kOwnSize;
};

} // namespace vk::sound
