#pragma once

// Pixel memory from the C allocator: size + 256 bytes, the data address
// aligned up to 128 bytes, the raw pointer and the size kept in the 128 bytes
// below it, zero-filled. Owns its memory; movable, not copyable.

#include <cstddef>

namespace vk::theora {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    // Empty (data() null) when size is 0 or the allocator has no room.
    explicit AlignedBuffer(std::size_t size);
    ~AlignedBuffer();
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    unsigned char* data() const { return m_data; }
    std::size_t size() const;

private:
    void release();

    unsigned char* m_data = nullptr;
};

} // namespace vk::theora
