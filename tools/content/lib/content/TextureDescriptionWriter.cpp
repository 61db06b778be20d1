/*
 * Serialises a texture description as four flag words followed by the name.
 */
#include "content/TextureDescriptionWriter.h"

#include "content/ChunkListWriter.h"

namespace content {

std::vector<std::uint8_t> textureDescriptionBytes(const TextureDescription& description, std::string_view name)
{
    ChunkListWriter words;
    words.u32(description.magLinear ? 1 : 0)
        .u32(description.minLinear ? 1 : 0)
        .u32(description.clampS ? 1 : 0)
        .u32(description.clampT ? 1 : 0)
        .raw(name);
    std::vector<std::uint8_t> bytes = words.bytes();
    // A string_view carries no terminator, so the NUL is added by hand after the name.
    bytes.push_back(0);
    return bytes;
}

} // namespace content
