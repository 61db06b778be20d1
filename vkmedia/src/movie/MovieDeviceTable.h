#pragma once

// Device-specific option bits by device model, from a built-in table.

namespace vk::movie {

// The first row whose model, second and first further strings match (an empty
// argument or row string matches anything) gives 0x1, 0x2 b0, 0x4 !b1, 0x8 b4,
// 0x10 b5, 0x20 b7, 0x40 b6, 0x400 b2; no matching row gives 1.
int deviceFlags(const char* model, const char* key2, const char* key3);

} // namespace vk::movie
