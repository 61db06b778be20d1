#pragma once

// The key tables scrambled ".vcd" sounds are read with. They must match the
// content tools that wrote the files; the library starts with its own
// defaults and a game with configuration passes its values once, before it
// loads sounds. Never print or log them.

#include "vkmedia/Export.h"

#include <cstddef>
#include <cstdint>

namespace vk::sound {

// `table`: the block cipher's initial table as big-endian 32-bit words
// (4168 bytes); `constant`: the 16384-byte constant table. A wrong size
// answers false and changes nothing.
VKMEDIA_API bool setVcdKeyTables(const std::uint8_t* table, std::size_t tableBytes,
    const std::uint8_t* constant, std::size_t constantBytes);

} // namespace vk::sound
