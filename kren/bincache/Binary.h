#pragma once

// One blob of the binary cache; always held by shared pointer. A get task
// starts with an empty one and fills it; a set task sends the bytes of the one
// it was given.

#include <cstdint>
#include <vector>

namespace bincache {

struct Binary {
    std::vector<std::uint8_t> data;
};

} // namespace bincache
