#include "sound/OsMemAlloc128.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vk::sound {

namespace {

// The raw pointer takes 8 bytes from 128 before the data, so the length sits
// after it at 120 before (not at 124, where it would overwrite the pointer).
constexpr std::uintptr_t kRawAt = 128;
constexpr std::uintptr_t kLengthAt = 120;

} // namespace

void* os_memalloc_128(int length)
{
    if (length < 0)
        return nullptr;
    void* raw = std::malloc(static_cast<std::size_t>(length) + 256);
    if (!raw)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t data = (base + 128 + 127) & ~std::uintptr_t { 127 };
    std::memcpy(reinterpret_cast<void*>(data - kRawAt), &raw, sizeof raw);
    std::memcpy(reinterpret_cast<void*>(data - kLengthAt), &length, sizeof length);
    return reinterpret_cast<void*>(data);
}

void os_memfree_128(void* p)
{
    if (!p)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(p) - kRawAt, sizeof raw);
    std::free(raw);
}

int os_memlength_128(const void* p)
{
    int length = 0;
    if (p)
        std::memcpy(&length, static_cast<const char*>(p) - kLengthAt, sizeof length);
    return length;
}

} // namespace vk::sound
