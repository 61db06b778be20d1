#pragma once

// Changes the length of one decoded block by a speed factor without changing
// its pitch: faster blocks crossfade from their start into their end, slower
// ones repeat their middle with linear crossfades. Keeps no state.

#include <cstdint>

namespace vk::sound {

// Writes at most capacity values to destination. Channel code 1 is stereo, 2
// mono; other codes copy the block. Answers the number of values in
// destination; 0 means no change (speed 1, a speed that is not positive, an
// empty block, or a result that would not fit).
int timeStretch(std::int16_t* destination, int capacity, const std::int16_t* source, float speed, int count,
    int channelCode);

} // namespace vk::sound
