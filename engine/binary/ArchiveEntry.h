#pragma once

// One row of a chunk archive's entry table, decoded: what the entry holds
// (tag), which one (key), and where its data lies (offset from the archive's
// byte 0, size in bytes). The row's position in the table comes with it so
// the next row can be found.

#include <cstdint>

namespace zek::binary {

struct ArchiveEntry {
    std::uint32_t tag = 0;
    std::uint32_t key = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t index = 0; // row number in the table

    std::uint32_t getTag() const { return tag; }
    std::uint32_t getKey() const { return key; }
    std::uint32_t getOffset() const { return offset; }
    std::uint32_t getSize() const { return size; }
};

} // namespace zek::binary
