#pragma once

// What the sound manager asks of the allocator before it hands a pool back.

namespace vk::sound {

// True while blocks live in the large heap: its pool must then stay.
bool isLargeHeapInUse();

} // namespace vk::sound
