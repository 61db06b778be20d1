/*
 * Checks a sequence image once, then finds functions and reads little-endian values in its bytes.
 * An image has to come from create, as findFunction relies on the table having been proved to lie
 * inside the bytes. The bytes do not change afterwards, so offsets stay valid for the object's
 * lifetime.
 */
#include "engine/vm/Program.h"

#include <cstring>

namespace zek::vm {

namespace {

constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint32_t kTableEntrySize = 8;

std::uint32_t load32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

Program::Program(std::vector<std::uint8_t> bytes)
    : m_bytes(std::move(bytes))
{
}

std::shared_ptr<const Program> Program::create(std::vector<std::uint8_t> bytes)
{
    // Must come first: the two header reads below need all 12 bytes.
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxImageSize) {
        return {};
    }
    auto program = std::make_shared<Program>(std::move(bytes));
    const std::uint8_t* data = program->m_bytes.data();
    program->m_globalSize = load32(data + 4);
    program->m_functionCount = load32(data + 8);
    if (program->m_globalSize > kMaxGlobalSize) {
        return {};
    }
    // Worked out in 64 bits, since a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
    // pass.
    const std::uint64_t tableEnd
        = kHeaderSize + static_cast<std::uint64_t>(program->m_functionCount) * kTableEntrySize;
    if (tableEnd > program->m_bytes.size()) {
        return {};
    }
    return program;
}

bool Program::read32(std::uint32_t offset, std::uint32_t& out) const
{
    // Subtracts instead of adding 4 to the offset, which could wrap near the top of the 32-bit
    // range.
    if (offset > m_bytes.size() || m_bytes.size() - offset < 4) {
        return false;
    }
    out = load32(m_bytes.data() + offset);
    return true;
}

bool Program::read16(std::uint32_t offset, std::uint16_t& out) const
{
    if (offset > m_bytes.size() || m_bytes.size() - offset < 2) {
        return false;
    }
    out = static_cast<std::uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    return true;
}

std::optional<std::uint32_t> Program::findFunction(std::uint32_t functionId) const
{
    std::uint32_t low = 0;
    std::uint32_t high = m_functionCount;
    // The search range runs from low up to but not including high and shrinks each round, so a
    // missing id ends with both equal.
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::uint8_t* entry = m_bytes.data() + kHeaderSize + middle * kTableEntrySize;
        const std::uint32_t id = load32(entry);
        if (id < functionId) {
            low = middle + 1;
        } else if (functionId < id) {
            high = middle;
        } else {
            const std::uint32_t offset = load32(entry + 4);
            // The record's fixed part must be inside the image; its code is checked word by word.
            if (offset > m_bytes.size() || m_bytes.size() - offset < kRecordCode) {
                return std::nullopt;
            }
            return offset;
        }
    }
    return std::nullopt;
}

} // namespace zek::vm
