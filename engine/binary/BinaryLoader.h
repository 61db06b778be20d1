#pragma once

// Base of every loadable engine object. `load` walks the archive at the
// reader's position and hands each entry to `loadEntry`; the base
// `loadEntry` accepts chunk lists only and hands each chunk to `loadChunk`,
// which derived loaders override for their own chunk ids (the base refuses
// them all). A chunk list is a run of {chunk id, payload} ending at a 0 id or
// the end of the entry; payload sizes are known to the handlers only, so an
// unknown id fails the load.
//
// Loading is all or nothing per entry: the first entry or chunk that is not
// accepted, or an entry that lies outside the archive, ends `load` with
// false; what was built before stays built.

#include "engine/binary/ArchiveReader.h"
#include "engine/binary/BinaryReader.h"
#include "engine/file/ByteOrder.h"

#include <cstdint>

namespace zek::binary {

// `LoadContext` is what loaders pass down: a plain integer for levels and
// materials, the renderer (a reference) for models, meshes and clusters.
template<class LoadContext> class BinaryLoader {
public:
    BinaryLoader() = default;
    BinaryLoader(const BinaryLoader&) = default;
    BinaryLoader& operator=(const BinaryLoader&) = default;

    // The archive begins at the reader's position; the reader is not advanced.
    virtual bool load(BinaryReader& reader, LoadContext context)
    {
        ArchiveReader archive(reader.current(), reader.remaining());
        while (archive.next()) {
            if (!loadEntry(archive.entryTag(), archive.entryKey(), archive, context))
                return false;
        }
        return !archive.isCorrupt();
    }

    virtual ~BinaryLoader() = default;

    // `stream` is positioned at the entry's first byte and ends with the entry.
    virtual bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, LoadContext context)
    {
        (void)key;
        if (tag != kChunkListTag)
            return false;
        while (!stream.eof()) {
            std::uint8_t bytes[4];
            // 1 to 3 stray bytes cannot form an id: the list is damaged.
            if (stream.read(bytes, sizeof bytes) != sizeof bytes)
                return false;
            const std::uint32_t id = file::loadLittleEndian32(bytes);
            if (id == 0)
                return true;
            if (!loadChunk(id, stream, context))
                return false;
        }
        return true;
    }

    virtual bool loadChunk(std::uint32_t id, file::Stream& stream, LoadContext context)
    {
        (void)id;
        (void)stream;
        (void)context;
        return false;
    }
};

} // namespace zek::binary
