/*
 * Serves requests from a doubly linked list of free blocks whose links lie in the block headers
 * themselves. allocate searches the list and has take unlink or split the block it finds; a lead
 * cut off for alignment returns through insertFree, the same path free uses. reallocate tries to
 * grow into the free block behind before it moves the data. Used blocks are in no list, and their
 * header's length is the only record of where they end.
 */
#include "sound/MemoryManager.h"

#include <cstring>
#include <new>

namespace vk::sound {

namespace {

constexpr std::uint64_t roundUp16(std::uint64_t n)
{
    return (n + 15) & ~std::uint64_t { 15 };
}
// A remainder smaller than this is handed out with the block rather than split off.
constexpr std::uint32_t kMinSplit = 32;

} // namespace

// The first header is written at offset 80, so a larger object would have its own fields
// overwritten.
static_assert(sizeof(MemoryManager) <= 80, "the manager must fit in front of its first block");

MemoryManager* MemoryManager::create(void* block, int size)
{
    if (!block || size <= 0)
        return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (raw + 15) & ~std::uintptr_t { 15 };
    const std::int64_t gap = static_cast<std::int64_t>(aligned - raw);
    // Signed 64-bit arithmetic lets a block that is too small come out negative and fail the test
    // below. With an address 8 past a 16-byte boundary and size 1024, the gap is 8, 1016 rounds
    // down to 1008, and 912 bytes remain after the 96 for manager and first header.
    const std::int64_t usable
        = ((static_cast<std::int64_t>(size) - gap) & ~std::int64_t { 15 }) - (kOwnSize + kHeaderSize);
    if (usable < 16)
        return nullptr;
    return new (reinterpret_cast<void*>(aligned)) MemoryManager(static_cast<int>(usable));
}

void MemoryManager::destroy(MemoryManager* manager)
{
    // The object was built in place inside the caller's block, so only its destructor runs and no
    // memory is released.
    if (manager)
        manager->~MemoryManager();
}

MemoryManager::MemoryManager(int usable)
    : m_usable(usable)
{
    Header* first = header(m_first);
    *first = Header { 0, 0, static_cast<std::uint32_t>(usable), 0 };
    m_head = m_tail = m_first;
    m_freeCount = 1;
}

MemoryManager::Header* MemoryManager::header(std::uint32_t offset) const
{
    // Offsets count from the manager itself, so no block can have offset 0 and 0 can mean "none".
    return reinterpret_cast<Header*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + offset);
}

std::uint32_t MemoryManager::offsetOf(const void* p) const
{
    return static_cast<std::uint32_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(this));
}

bool MemoryManager::contains(const void* p) const
{
    const char* base = reinterpret_cast<const char*>(this);
    const char* c = static_cast<const char*>(p);
    return c >= base + m_first && c < base + m_first + kHeaderSize + m_usable;
}

std::int64_t MemoryManager::freeBytes() const
{
    std::int64_t total = 0;
    // Headers are not counted, and the sum may be spread over several blocks, so one request of
    // this size can still fail.
    for (std::uint32_t off = m_head; off; off = header(off)->next)
        total += header(off)->length;
    return total;
}

void MemoryManager::unlink(std::uint32_t offset)
{
    Header* h = header(offset);
    if (h->prev)
        header(h->prev)->next = h->next;
    else
        m_head = h->next;
    if (h->next)
        header(h->next)->prev = h->prev;
    else
        m_tail = h->prev;
    h->next = h->prev = 0;
    --m_freeCount;
}

void MemoryManager::linkBetween(std::uint32_t offset, std::uint32_t prev, std::uint32_t next)
{
    Header* h = header(offset);
    h->prev = prev;
    h->next = next;
    if (prev)
        header(prev)->next = offset;
    else
        m_head = offset;
    if (next)
        header(next)->prev = offset;
    else
        m_tail = offset;
    ++m_freeCount;
}

std::uint32_t MemoryManager::take(std::uint32_t offset, std::uint32_t d, bool fromTop)
{
    Header* h = header(offset);
    // The caller guarantees length >= d, or this unsigned difference would wrap. With d = 128, a
    // block of 144 is handed out whole, while one of 160 splits and leaves a header and 16 bytes
    // of data.
    if (h->length - d < kMinSplit) {
        unlink(offset);
        return offset;
    }
    if (!fromTop) {
        // The front d bytes are handed out; the rest takes the block's place in the list.
        const std::uint32_t rest = offset + kHeaderSize + d;
        // The links are saved before the used header clears them, because the remainder must take
        // over the same neighbours.
        const std::uint32_t prev = h->prev;
        const std::uint32_t next = h->next;
        *header(rest) = Header { 0, 0, h->length - d - kHeaderSize, 0 };
        h->length = d;
        h->next = h->prev = 0;
        // Balances the increment in linkBetween: one free block replaces another.
        --m_freeCount;
        linkBetween(rest, prev, next);
        return offset;
    }
    // From the top: the last d bytes, with a header of their own, are handed out.
    h->length -= d + kHeaderSize;
    // The shortened free block keeps its offset, so its links and the free count need no change.
    const std::uint32_t used = offset + kHeaderSize + h->length;
    *header(used) = Header { 0, 0, d, 0 };
    return used;
}

void* MemoryManager::allocate(int size, bool fromTop, unsigned alignment)
{
    if (size <= 0)
        return nullptr;
    std::uint64_t d = roundUp16(static_cast<std::uint64_t>(size));
    if (alignment > 16) {
        alignment = static_cast<unsigned>(roundUp16(alignment));
        // Room for the worst lead, alignment + 16 bytes, which arises when a 16-byte lead is
        // pushed on by a whole alignment step.
        d += 2 * static_cast<std::uint64_t>(alignment) + 16;
    }
    if (d > static_cast<std::uint64_t>(m_usable))
        return nullptr;
    const auto need = static_cast<std::uint32_t>(d);

    std::uint32_t found = 0;
    if (!fromTop) {
        for (std::uint32_t off = m_head; off && !found; off = header(off)->next)
            if (header(off)->length >= need)
                found = off;
    } else {
        // The list is in address order, so walking back from the tail finds the highest block that
        // fits.
        for (std::uint32_t off = m_tail; off && !found; off = header(off)->prev)
            if (header(off)->length >= need)
                found = off;
    }
    if (!found)
        return nullptr;

    const std::uint32_t used = take(found, need, fromTop);
    char* data = reinterpret_cast<char*>(header(used)) + kHeaderSize;
    if (alignment <= 16)
        return data;

    const auto address = reinterpret_cast<std::uintptr_t>(data);
    // Division instead of a mask also works for alignments that are not powers of two. For
    // alignment 64 and data 48 past a multiple of it, the target is 16 further, and the step below
    // makes that 80.
    std::uintptr_t target = (address + alignment - 1) / alignment * alignment;
    if (target == address)
        return data;
    // A leading piece of 16 bytes would be a header without data.
    if (target == address + kHeaderSize)
        target += alignment;
    char* aligned = reinterpret_cast<char*>(target);
    Header* usedHeader = header(used);
    const std::uint32_t end = used + kHeaderSize + usedHeader->length;
    const std::uint32_t alignedHeader = offsetOf(aligned) - kHeaderSize;
    *header(alignedHeader) = Header { 0, 0, end - offsetOf(aligned), 0 };
    // The lead becomes a block of its own, ending where the new header begins. A distance of 80
    // leaves it 64 bytes of data, which go back to the list; any surplus at the end stays with the
    // caller's block.
    usedHeader->length = alignedHeader - (used + kHeaderSize);
    insertFree(used);
    return aligned;
}

void* MemoryManager::allocateZeroed(int count, int size)
{
    // Multiplied in 64 bits, so the product cannot overflow before it is compared with the int
    // limit.
    const std::int64_t total = static_cast<std::int64_t>(count) * size;
    if (count <= 0 || size <= 0 || total > 0x7fffffff)
        return nullptr;
    void* p = allocate(static_cast<int>(total), false, 16);
    if (p)
        std::memset(p, 0, static_cast<std::size_t>(total));
    return p;
}

void MemoryManager::insertFree(std::uint32_t offset)
{
    std::uint32_t prev = 0;
    std::uint32_t next = m_head;
    while (next && next < offset) {
        prev = next;
        next = header(next)->next;
    }
    if (next == offset)
        return; // already free: a second free of the same block changes nothing
    linkBetween(offset, prev, next);

    Header* h = header(offset);
    // Merging with the block behind comes first, so that h->length already covers it when the
    // block in front absorbs h. Freeing offset 112 between free blocks at 80 and 144, each with 16
    // data bytes, gives 48 and then one block of 80 at offset 80.
    if (next && offset + kHeaderSize + h->length == next) {
        const std::uint32_t merged = header(next)->length;
        unlink(next);
        h->length += kHeaderSize + merged;
    }
    if (prev && prev + kHeaderSize + header(prev)->length == offset) {
        const std::uint32_t merged = h->length;
        unlink(offset);
        header(prev)->length += kHeaderSize + merged;
    }
}

void MemoryManager::free(void* p)
{
    // Null and addresses outside the heap are ignored; an address inside it must be one that an
    // allocation returned.
    if (!p || !contains(p))
        return;
    insertFree(offsetOf(p) - kHeaderSize);
}

void* MemoryManager::reallocate(void* p, int size)
{
    if (size == 0) {
        free(p);
        return nullptr;
    }
    if (size < 0)
        return nullptr;
    if (!p)
        return allocate(size, false, 16);
    if (!contains(p))
        return nullptr;

    const std::uint32_t offset = offsetOf(p) - kHeaderSize;
    Header* h = header(offset);
    // A smaller size keeps the block and its recorded length, so shrinking returns no memory to
    // the list.
    if (h->length >= static_cast<std::uint32_t>(size))
        return p;
    const std::uint64_t rounded = roundUp16(static_cast<std::uint64_t>(size));
    if (rounded > static_cast<std::uint64_t>(m_usable))
        return nullptr;
    const auto missing = static_cast<std::uint32_t>(rounded - h->length);

    // Grow in place by cutting the front off the free block right behind.
    const std::uint32_t behind = offset + kHeaderSize + h->length;
    std::uint32_t next = m_head;
    while (next && next < behind)
        next = header(next)->next;
    // Growing a block of 32 to 100 rounds to 112 and misses 80, so the free block must hold more
    // than 112 for a usable remainder to survive.
    if (next == behind && header(next)->length > missing + kMinSplit) {
        // Copied because unlink clears the links that the moved header needs.
        const Header old = *header(next);
        const std::uint32_t moved = next + missing;
        unlink(next);
        *header(moved) = Header { 0, 0, old.length - missing, 0 };
        linkBetween(moved, old.prev, old.next);
        h->length += missing;
        return p;
    }

    // If this fails, the old block stays allocated and unchanged, and the caller still owns it.
    void* q = allocate(size, false, 16);
    if (!q)
        return nullptr;
    // The old length is below size here, so the copy fits the new block.
    std::memcpy(q, p, h->length);
    free(p);
    return q;
}

} // namespace vk::sound
