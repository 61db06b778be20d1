/*
 * Reads the parts of a model file that clusters add to a plain model and hands everything else to
 * Model. Entries arrive by tag in loadEntry, which stores clip definitions and clip data or opens
 * a nested archive and calls itself for what is inside. Chunks arrive by id in loadChunk, which
 * takes only the touchable one. Playback later looks up the stored definitions by animation id, so
 * they have to be loaded before a clip can start.
 */
#include "engine/cluster/Cluster.h"

#include "engine/binary/ArchiveReader.h"
#include "engine/binary/NestingGuard.h"
#include "engine/file/ByteOrder.h"
#include "engine/framework/Context.h"
#include "engine/model/ModelTexture.h"
#include "engine/resource/Resource.h"
#include "engine/resource/ResourceManager.h"

namespace zek::cluster {

Cluster::Cluster(const std::shared_ptr<framework::Context>& context, const std::shared_ptr<resource::Resource>& resource)
    : Model(context, resource)
{
}

Cluster::~Cluster() = default;

std::shared_ptr<render::Texture> Cluster::loadTexture(
    render::Renderer& renderer, const std::shared_ptr<render::Texture>& description)
{
    // Both are held as locals, so the path reference and the resource manager stay usable until
    // the texture is made.
    const std::shared_ptr<resource::Resource> resource = getResource();
    const std::shared_ptr<framework::Context> context = getContext();
    if (!resource || !context || !context->hasResourceManager()) {
        return Model::loadTexture(renderer, description);
    }
    const std::string& source = resource->path();
    const std::size_t slash = source.rfind('/');
    // Only the last slash counts: for the resource "a/b/c.tmclsx" and the texture name "glow" the
    // path becomes "a/b/glow.bin".
    const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash);
    const std::string path = folder + "/" + description->name() + ".bin";
    return std::make_shared<model::ModelTexture>(*description, context->getResourceManager(), path);
}

bool Cluster::loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer)
{
    binary::BinaryReader* entry = entryReader(stream);
    if (entry == nullptr) {
        return false;
    }
    switch (tag) {
    case clipDefinitionTag: {
        if (entry->remaining() < 12) {
            return false;
        }
        // Three little-endian words read in place: 0A 00 00 00, 28 00 00 00, 07 00 00 00 give
        // start 10, end 40 and next 7. Bytes after the twelfth are ignored.
        const std::uint8_t* bytes = entry->current();
        const ClipDefinition definition { file::loadLittleEndian32(bytes), file::loadLittleEndian32(bytes + 4),
            file::loadLittleEndian32(bytes + 8) };
        m_clipDefinitions.emplace(key, definition); // the first definition of an id wins
        return true;
    }
    case clipDataTag:
        m_clipData = clipDataOf(*entry);
        return true;
    case nestedArchiveTag: {
        // An entry may point back at its own archive: the guard bounds the depth.
        const binary::NestingGuard nesting;
        if (!nesting.allowed()) {
            return false;
        }
        // The nested reader is itself the stream for its entries, so they pass through the same
        // switch and land in this cluster's own tables. The first entry that fails ends the walk,
        // and what was read before it stays.
        binary::ArchiveReader nested(entry->current(), entry->remaining());
        while (nested.next()) {
            if (!loadEntry(nested.entryTag(), nested.entryKey(), nested, renderer)) {
                return false;
            }
        }
        // next() also returns false on damaged data, so a plain end has to be told apart from a
        // broken one here.
        return !nested.isCorrupt();
    }
    default:
        return Model::loadEntry(tag, key, stream, renderer);
    }
}

bool Cluster::loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer)
{
    if (id != touchableChunk) {
        return Model::loadChunk(id, stream, renderer);
    }
    std::uint8_t bytes[4];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    // Any nonzero word sets the flag, and the other flag bits are left alone. A short read has
    // already returned with the flags unchanged.
    if (file::loadLittleEndian32(bytes) != 0) {
        m_clusterFlags |= touchableFlag;
    } else {
        m_clusterFlags &= ~touchableFlag;
    }
    return true;
}

std::optional<Cluster::ClipDefinition> Cluster::findClipDefinition(std::uint32_t animationId) const
{
    const auto found = m_clipDefinitions.find(animationId);
    if (found == m_clipDefinitions.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace zek::cluster
