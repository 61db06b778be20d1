#pragma once

// What the sound manager asks of the allocator before it hands a pool back.

namespace vk::sound {

// True while blocks live in the large heap: its pool must then stay.
bool isLargeHeapInUse();
// True once a caller's pool backs the large heap: large blocks come from it.
bool isLargeHeapSetUp();
// True when p lies in one of the allocator's own heaps (not the process heap).
bool isInSoundHeap(const void* p);

} // namespace vk::sound
