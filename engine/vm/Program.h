// The sequence image: a block of bytes holding the global-area size, a function table sorted by
// id and the functions' records and code. The image is checked once when it is made (header and
// table inside the bytes); everything else is read in place and bounds-checked where it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/vm/Address.h"

namespace zek::vm {

class Program {
public:
    // Byte layout of a function record (code words follow at kRecordCode).
    static constexpr std::uint32_t kRecordId = 0;
    static constexpr std::uint32_t kRecordLocalsSize = 4;
    static constexpr std::uint32_t kRecordLocalsAlign = 8;
    static constexpr std::uint32_t kRecordArgCount = 12;
    static constexpr std::uint32_t kRecordResultCount = 14;
    static constexpr std::uint32_t kRecordCode = 16;

    // Largest image and global area the address space can hold (see Vm).
    static constexpr std::uint32_t kMaxImageSize = 0x1000'0000u;
    static constexpr std::uint32_t kMaxGlobalSize = 0x0100'0000u;

    // Empty when the bytes cannot be an image: shorter than the header, a table that runs past
    // the end, or a global area or image too large for the address space.
    static std::shared_ptr<const Program> create(std::vector<std::uint8_t> bytes);

    // Byte offset of the function record with this id, found by binary search over the table
    // with unsigned ids; empty when the table has no such id or its record lies outside the image.
    std::optional<std::uint32_t> findFunction(std::uint32_t functionId) const;

    // The address of an image offset (jump and call targets).
    static constexpr std::uint32_t pointerAt(std::uint32_t offset) { return address::kImageBase + offset; }

    std::uint32_t globalSize() const { return m_globalSize; }
    std::uint32_t functionCount() const { return m_functionCount; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

    // Little-endian reads at a byte offset; false when the value does not lie wholly inside.
    bool read32(std::uint32_t offset, std::uint32_t& out) const;
    bool read16(std::uint32_t offset, std::uint16_t& out) const;

    explicit Program(std::vector<std::uint8_t> bytes); // use create(); public for make_shared

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_globalSize = 0;    // G: bytes of global area per sequencer
    std::uint32_t m_functionCount = 0; // N: entries of the function table at byte 12
};

} // namespace zek::vm
