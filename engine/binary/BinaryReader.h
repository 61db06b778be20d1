#pragma once

// A stream over a memory block it does not own. Every read is clamped to the
// block, so a loader that asks for more than is left gets a short count and
// never reads outside. A size of 0 is an empty block: there is no unbounded
// reader, since a resource without bytes hands out exactly that.

#include "engine/file/Stream.h"

#include <cstdint>

namespace zek::binary {

class BinaryReader : public file::Stream {
public:
    BinaryReader() = default;
    BinaryReader(const void* data, std::uint32_t size);
    ~BinaryReader() override;

    // Copies up to `length` bytes from the position on; answers the count.
    std::uint32_t read(void* destination, std::uint32_t length) override;
    // A position at or past the size moves to the size and answers false, so
    // seeking exactly to the end answers false.
    bool seek(std::uint32_t position) override;
    std::uint32_t tell() override { return m_position; }
    bool eof() override { return m_position >= m_size; }

    // The bytes from the position on, for loaders that parse in place; check
    // remaining() before looking at them.
    const std::uint8_t* current() const { return m_data + m_position; }
    std::uint32_t remaining() const { return m_size - m_position; }
    std::uint32_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0 && m_position == 0; }

protected:
    // Makes the reader a window over another block, at position 0.
    void reset(const std::uint8_t* data, std::uint32_t size);

private:
    const std::uint8_t* m_data = nullptr; // not owned
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0; // never above m_size
};

} // namespace zek::binary
