#pragma once

// Writes a material chunk list exactly as zek::render::Material reads it: each
// setting is one chunk id followed by its word (two for a texture unit).

#include "content/ChunkListWriter.h"

#include <cstdint>
#include <vector>

namespace content {

class MaterialWriter {
public:
    MaterialWriter& program(std::uint32_t programId);
    MaterialWriter& blend(std::uint32_t mode);
    MaterialWriter& cull(std::uint32_t mode);
    MaterialWriter& depthFunction(std::uint32_t function);
    MaterialWriter& depthWrite(bool on);
    MaterialWriter& textureUnit(std::uint32_t slot, std::int32_t textureIndex);

    // The list, closed by its 0 id.
    std::vector<std::uint8_t> bytes() const;

private:
    ChunkListWriter m_list;
};

} // namespace content
