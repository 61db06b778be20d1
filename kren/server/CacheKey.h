#pragma once

// The binary-cache key of one of the game's blobs: the tag R, E, L and a kind
// byte, then the three values big-endian.

#include "kren/bincache/Key.h"

#include <cstdint>

namespace kren::server {

bincache::Key makeCacheKey(std::uint8_t kind, std::uint32_t first, std::uint32_t second, std::uint32_t third);

} // namespace kren::server
