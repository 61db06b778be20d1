#pragma once
// Placeholder physics service: it reads the header of a physics block and
// skips the block, because its factories make nothing. A derived manager that
// makes worlds and objects would get the block's archive to fill them; the
// engine has none, so that path is not built.

#include <cstdint>
#include <memory>

namespace zek::file {
class Stream;
}
namespace zek::framework {
class Context;
}

namespace zek::physics {

// What a physics manager's factories would make.
class PhysicsObject {
public:
    virtual ~PhysicsObject();
};

class PhysicsWorld {
public:
    virtual ~PhysicsWorld();
};

class PhysicsManager {
public:
    // Size of a block header: three little-endian u32, the third the byte size
    // of the block that follows.
    static constexpr uint32_t headerSize = 12;

    explicit PhysicsManager(const std::shared_ptr<framework::Context>& context);
    virtual ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // Not called by the engine; makes nothing.
    virtual std::shared_ptr<PhysicsObject> createObject();
    // An object for an archive tag; makes nothing.
    virtual std::shared_ptr<PhysicsObject> createObjectForTag(uint32_t tag);
    // A world from the first two header words; makes nothing.
    virtual std::shared_ptr<PhysicsWorld> createWorld(uint32_t first, uint32_t second);

    // Reads a block header, asks createWorld, and leaves the stream after the
    // block. Answers the world (always empty here); also empty, with the stream
    // where the short read left it, when the header is cut off or the block
    // runs past the end of the stream.
    std::shared_ptr<PhysicsWorld> load(file::Stream& stream);

    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }

private:
    std::weak_ptr<framework::Context> m_context;
};

} // namespace zek::physics
