/*
 * Fills a mesh from its archive entry and draws it. Geometry entries become geometries in file
 * order, while chunks set the visible flag and the bone index, which is resolved through the
 * owning model. That model is held weakly and has to be alive, with its skeleton already set,
 * while the mesh loads.
 */
#include "engine/model/Mesh.h"

#include "engine/binary/BinaryReader.h"
#include "engine/model/Geometry.h"
#include "engine/model/MeshObject.h"
#include "engine/model/Model.h"

namespace zek::model {

namespace {

bool readWord(file::Stream& stream, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    value = file::loadLittleEndian32(bytes);
    return true;
}

} // namespace

Mesh::Mesh(const std::shared_ptr<Model>& owner, std::uint32_t type, std::uint32_t key)
    : m_owner(owner)
    , m_type(type)
    , m_key(key)
{
}

Mesh::~Mesh() = default;

void Mesh::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    for (const auto& geometry : m_geometries) {
        geometry->draw(renderer, param);
    }
}

std::shared_ptr<MeshObject> Mesh::createObject(const std::shared_ptr<ModelObject>& owner)
{
    return std::make_shared<MeshObject>(owner, std::static_pointer_cast<Mesh>(shared_from_this()));
}

bool Mesh::loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer)
{
    if (tag == Geometry::entryTag) {
        auto* entry = dynamic_cast<binary::BinaryReader*>(&stream);
        const std::shared_ptr<Model> model = getOwner();
        if (entry == nullptr || !model) {
            return false;
        }
        auto geometry = std::make_shared<Geometry>();
        const bool read = geometry->load(renderer, *model, *entry);
        // Added whatever load answered, so the list can hold geometries that stayed empty.
        addGeometry(std::move(geometry));
        return read;
    }
    if (tag == binary::kChunkListTag) {
        return BinaryLoader::loadEntry(tag, key, stream, renderer);
    }
    return false;
}

bool Mesh::loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer&)
{
    std::uint32_t value = 0;
    switch (id) {
    case visibleChunk:
        if (!readWord(stream, value)) {
            return false;
        }
        m_meshFlags = value != 0 ? (m_meshFlags | visibleFlag) : (m_meshFlags & ~visibleFlag);
        return true;
    case boneChunk:
        if (!readWord(stream, value)) {
            return false;
        }
        // Word 0 leaves the index as it was, which on a new mesh is -1 for no bone. An id the
        // skeleton lacks gives the bone count, which ModelObject::draw turns away with its range
        // check.
        if (value != 0) {
            const std::shared_ptr<Model> model = getOwner();
            m_boneIndex = model ? model->boneIndexOf(value) : -1;
        }
        return true;
    default:
        return false;
    }
}

void Mesh::addGeometry(std::shared_ptr<Geometry> geometry)
{
    // Dropping null here lets draw and Model::bufferBytes dereference each element unchecked.
    if (geometry) {
        m_geometries.push_back(std::move(geometry));
    }
}

} // namespace zek::model
