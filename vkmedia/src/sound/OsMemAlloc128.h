#pragma once

// 128-byte aligned blocks from the process heap, for buffers the output hands
// to the system. The raw pointer and the length live in the 128 bytes in
// front of the returned address.

namespace vk::sound {

// length bytes at a 128-byte aligned address, or null.
void* os_memalloc_128(int length);
// Frees a block from os_memalloc_128; null does nothing.
void os_memfree_128(void* p);
// The length given to os_memalloc_128 for p.
int os_memlength_128(const void* p);

} // namespace vk::sound
