/*
 * Writes a material as a chunk list: each setter opens a chunk under the id that Material defines
 * and gives it its values. Setters can be chained, and bytes() hands out the closed list.
 */
#include "content/MaterialWriter.h"

#include "engine/render/Material.h"

namespace content {

using zek::render::Material;

MaterialWriter& MaterialWriter::program(std::uint32_t programId)
{
    m_list.chunk(Material::programChunk).u32(programId);
    return *this;
}

MaterialWriter& MaterialWriter::blend(std::uint32_t mode)
{
    m_list.chunk(Material::blendChunk).u32(mode);
    return *this;
}

MaterialWriter& MaterialWriter::cull(std::uint32_t mode)
{
    m_list.chunk(Material::cullChunk).u32(mode);
    return *this;
}

MaterialWriter& MaterialWriter::depthFunction(std::uint32_t function)
{
    m_list.chunk(Material::depthFunctionChunk).u32(function);
    return *this;
}

MaterialWriter& MaterialWriter::depthWrite(bool on)
{
    m_list.chunk(Material::depthWriteChunk).u32(on ? 1 : 0);
    return *this;
}

MaterialWriter& MaterialWriter::textureUnit(std::uint32_t slot, std::int32_t textureIndex)
{
    m_list.chunk(Material::textureUnitChunk).u32(slot).i32(textureIndex);
    return *this;
}

std::vector<std::uint8_t> MaterialWriter::bytes() const
{
    // The end goes on a copy, as this method is const and m_list must stay open for later setters.
    ChunkListWriter closed = m_list;
    closed.end();
    return closed.bytes();
}

} // namespace content
