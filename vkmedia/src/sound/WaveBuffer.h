#pragma once

// A block of 16-bit samples in sound-allocator memory. Decoded blocks, blocks
// queued on voices and movie audio blocks each live in one, always held by a
// shared pointer; the last holder frees the samples. Not copyable: it owns its
// memory.

#include <cstdint>
#include <memory>

namespace vk::sound {

class WaveBuffer {
public:
    // A buffer of capacity values; empty when the allocator has no room.
    static std::shared_ptr<WaveBuffer> create(int capacity);

    WaveBuffer(std::int16_t* samples, int capacity);
    ~WaveBuffer();
    WaveBuffer(const WaveBuffer&) = delete;
    WaveBuffer& operator=(const WaveBuffer&) = delete;

    std::int16_t* samples() const { return m_samples; }
    int capacity() const { return m_capacity; }
    // The capacity at creation, then the number of valid values after a fill.
    int length() const { return m_length; }
    void setLength(int length) { m_length = length; }

private:
    std::int16_t* m_samples;
    int m_capacity;
    int m_length;
};

} // namespace vk::sound
