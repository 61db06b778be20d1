/*
 * Reads the fixed-size header of a physics block, offers its first two words to createWorld and
 * moves the stream past the block, whether or not a world was made.
 */
#include "engine/physics/PhysicsManager.h"

#include "engine/file/Stream.h"

#include <array>
#include <limits>

namespace zek::physics {

namespace {

// Shifting byte by byte gives the same value on any host byte order: 01 02 00 00 reads as 513.
uint32_t readLittle32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

PhysicsObject::~PhysicsObject() = default;
PhysicsWorld::~PhysicsWorld() = default;

PhysicsManager::PhysicsManager(const std::shared_ptr<framework::Context>& context)
    : m_context(context)
{
}

PhysicsManager::~PhysicsManager() = default;

std::shared_ptr<PhysicsObject> PhysicsManager::createObject()
{
    return nullptr;
}

std::shared_ptr<PhysicsObject> PhysicsManager::createObjectForTag(uint32_t)
{
    return nullptr;
}

std::shared_ptr<PhysicsWorld> PhysicsManager::createWorld(uint32_t, uint32_t)
{
    return nullptr;
}

std::shared_ptr<PhysicsWorld> PhysicsManager::load(file::Stream& stream)
{
    std::array<uint8_t, headerSize> header {};
    if (stream.read(header.data(), headerSize) != headerSize) {
        return nullptr;
    }
    const uint32_t blockSize = readLittle32(header.data() + 8);
    auto world = createWorld(readLittle32(header.data()), readLittle32(header.data() + 4));
    const uint32_t position = stream.tell();
    // The room left is checked before adding, since the 32-bit sum could wrap and seek backwards.
    // At position 12 the largest block that passes is 4294967283 bytes.
    if (blockSize > std::numeric_limits<uint32_t>::max() - position || !stream.seek(position + blockSize)) {
        return nullptr;
    }
    return world;
}

} // namespace zek::physics
