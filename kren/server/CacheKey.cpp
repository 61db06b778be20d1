/*
 * Joins a fixed tag, a raw kind byte (1, not '1') and three numbers into one key.
 */
#include "kren/server/CacheKey.h"

namespace kren::server {

bincache::Key makeCacheKey(std::uint8_t kind, std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    bincache::Key key;
    key.assign({ 'R', 'E', 'L', static_cast<char>(kind) }, first, second, third);
    return key;
}

} // namespace kren::server
