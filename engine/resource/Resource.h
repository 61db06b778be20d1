#pragma once
// A file loaded at run time: it names its file, receives the file's bytes and
// turns them into something usable in three steps on three threads (see
// ResourceManager): `load` on the loader thread, `onLoaded` on the update
// thread, `upload` on the render thread. Every `upload` override ends by
// calling the base, which sets the loaded flag last.
//
// The byte buffer is shared so that objects built in place over the bytes (a
// model's clip data and physics block) can keep them alive after the resource
// itself has been dropped from the cache.

#include "engine/binary/BinaryReader.h"
#include "engine/memory/SharedFromThis.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zek::file {
class FileManager;
}
namespace zek::render {
class Renderer;
}

namespace zek::resource {

class ResourceManager;

class Resource : public memory::SharedFromThis<Resource> {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr std::uint32_t loadedFlag = 1u << 0;

    explicit Resource(std::string path);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    // Loader thread, after the bytes were read.
    virtual bool load();
    // Update thread.
    virtual void onLoaded(ResourceManager& manager);
    // Render thread; sets the loaded flag.
    virtual void upload(ResourceManager& manager, render::Renderer& renderer);
    // Any thread.
    virtual bool isLoaded() const;
    // The requesting thread, before the resource enters the cache.
    virtual void onRequested(ResourceManager& manager);
    // Render thread, when the cache drops the resource.
    virtual void onReleased(ResourceManager& manager);
    virtual std::uint32_t getMemorySize() const;

    // Reads the file into the byte buffer and points the data at it; false
    // (and no bytes) when the file is missing or empty.
    bool loadBytes(file::FileManager& fileManager);
    // Data the resource does not own; it must outlive the resource's use of it.
    void setData(const std::uint8_t* data, std::uint32_t size);
    // Empties the byte buffer and forgets the data when it pointed into it.
    void clearData();
    // A reader over the data; empty when there is none.
    binary::BinaryReader makeReader() const;

    const std::string& path() const { return m_path; }
    const std::uint8_t* data() const { return m_data; }
    std::uint32_t size() const { return m_size; }
    std::uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }
    // The buffer holding the file's bytes, for objects that read them in place.
    const std::shared_ptr<Bytes>& bytes() const { return m_bytes; }

private:
    std::string m_path;
    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::shared_ptr<Bytes> m_bytes;
    // Set on the render thread, read on any.
    std::atomic<std::uint32_t> m_flags { 0 };
};

} // namespace zek::resource
