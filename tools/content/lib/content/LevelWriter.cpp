/*
 * Gathers the chunks and entries of one level node and turns them into an archive. Chunk setters
 * write straight into one shared chunk list, while children, references and raw entries go into a
 * separate list, so the two kinds of call may be mixed freely. Trees are built from the leaves up,
 * since child() takes in a node's finished bytes. The setters do not check the node's type against
 * the chunk.
 */
#include "content/LevelWriter.h"

#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/level/LevelNode.h"

namespace content {

using zek::level::LevelCluster;
using zek::level::LevelGroup;
using zek::level::LevelNode;

LevelWriter::LevelWriter(std::uint32_t type, std::uint32_t id)
    : m_type(type)
    , m_id(id)
{
}

LevelWriter& LevelWriter::visible(bool visible)
{
    m_chunks.chunk(LevelNode::visibleChunk).u32(visible ? 1 : 0);
    // Tells archive() that there is a chunk list to write. A new chunk setter must set it too, or
    // its chunk is lost when it is the only one.
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::locator(const Locator& locator)
{
    // The reader gets 11 floats in a fixed order: position 3, rotation 4, scale 3, uniform scale
    // 1.
    m_chunks.chunk(LevelNode::locatorChunk);
    for (const float v : locator.position) {
        m_chunks.f32(v);
    }
    for (const float v : locator.rotation) {
        m_chunks.f32(v);
    }
    for (const float v : locator.scale) {
        m_chunks.f32(v);
    }
    m_chunks.f32(locator.uniformScale);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::anchor(std::array<float, 3> anchor)
{
    m_chunks.chunk(LevelNode::anchorChunk).f32(anchor[0]).f32(anchor[1]).f32(anchor[2]);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::extent(std::array<float, 3> extent)
{
    m_chunks.chunk(LevelGroup::extentChunk).f32(extent[0]).f32(extent[1]).f32(extent[2]);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::model(std::uint32_t modelId)
{
    m_chunks.chunk(LevelCluster::modelChunk).u32(modelId);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::openAnimation(std::uint32_t animationId)
{
    m_chunks.chunk(LevelCluster::openAnimationChunk).u32(animationId);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::closeAnimation(std::uint32_t animationId)
{
    m_chunks.chunk(LevelCluster::closeAnimationChunk).u32(animationId);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::chunk(std::uint32_t id, std::span<const std::uint8_t> payload)
{
    m_chunks.chunk(id).raw(payload);
    m_hasChunks = true;
    return *this;
}

LevelWriter& LevelWriter::child(const LevelWriter& node)
{
    // A child past 4 GiB cannot be built; it is left out.
    auto bytes = node.build();
    if (!bytes) {
        return *this;
    }
    m_entries.push_back({ node.m_type, node.m_id, std::move(*bytes) });
    return *this;
}

LevelWriter& LevelWriter::reference(std::uint32_t kind, std::string_view text)
{
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // The terminator is part of the entry's data, so even an empty text gives one byte.
    data.push_back(0);
    m_entries.push_back({ LevelNode::referenceTag, kind, std::move(data) });
    return *this;
}

LevelWriter& LevelWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_entries.push_back({ tag, key, std::vector<std::uint8_t>(data.begin(), data.end()) });
    return *this;
}

ArchiveWriter LevelWriter::archive() const
{
    ArchiveWriter out;
    if (m_hasChunks) {
        // Closing a copy keeps m_chunks open, so setters and further archive() calls still work. A
        // node without chunks gets no chunk list entry at all.
        ChunkListWriter closed = m_chunks;
        out.chunkList(0, closed.end());
    }
    for (const Entry& e : m_entries) {
        out.entry(e.tag, e.key, e.data);
    }
    return out;
}

} // namespace content
