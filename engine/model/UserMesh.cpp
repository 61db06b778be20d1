/*
 * Loads the run-time rectangle's description chunk by chunk, choosing the member by id and passing
 * unknown ids to the base mesh.
 */
#include "engine/model/UserMesh.h"

#include "engine/binary/BinaryReader.h"
#include "engine/file/ByteOrder.h"
#include "engine/render/Material.h"

#include <bit>

namespace zek::model {

UserMesh::~UserMesh() = default;

bool UserMesh::readPair(file::Stream& stream, glm::vec2& out)
{
    std::uint8_t bytes[8];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    // Bytes 0 to 3 give x and 4 to 7 give y; the bytes 00 00 80 3F, for example, decode to 1.0.
    out = { std::bit_cast<float>(file::loadLittleEndian32(bytes)),
        std::bit_cast<float>(file::loadLittleEndian32(bytes + 4)) };
    return true;
}

bool UserMesh::loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer)
{
    switch (id) {
    case locatorChunk:
        return m_locator.load(stream);
    case materialChunk: {
        // The material needs a BinaryReader; with another kind of stream the chunk fails and the
        // current material stays.
        auto* reader = dynamic_cast<binary::BinaryReader*>(&stream);
        if (reader == nullptr) {
            return false;
        }
        // Replaced before loading, so a failed load leaves the new material in place.
        m_material = std::make_shared<render::Material>(0);
        return m_material->load(*reader, 0);
    }
    case anchorChunk:
        return readPair(stream, m_anchor);
    case sizeChunk:
        return readPair(stream, m_size);
    default:
        return Mesh::loadChunk(id, stream, renderer);
    }
}

} // namespace zek::model
