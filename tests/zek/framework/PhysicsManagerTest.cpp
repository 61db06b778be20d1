/*
 * Feeds PhysicsManager::load small hand-built blocks and checks that it steps over them without
 * making a world, even when the size in the header is false. block() builds the bytes, BytesStream
 * serves them with strict bounds, and the stream position afterwards shows how far load went.
 */
#include "engine/physics/PhysicsManager.h"
#include "engine/file/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zek::physics::PhysicsManager;

namespace {

// A read-only stream over bytes that refuses to seek past the end.
class BytesStream : public zek::file::Stream {
public:
    explicit BytesStream(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    uint32_t read(void* destination, uint32_t length) override
    {
        // A short read returns what is left. The subtraction cannot wrap, because read and seek
        // both keep m_position at or below the size.
        const uint32_t n = std::min<uint32_t>(length, uint32_t(m_bytes.size()) - m_position);
        std::memcpy(destination, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    bool seek(uint32_t position) override
    {
        // The position just past the last byte is allowed, so a block may end exactly at the end
        // of the stream.
        if (position > m_bytes.size()) {
            return false;
        }
        m_position = position;
        return true;
    }
    uint32_t tell() override { return m_position; }
    bool eof() override { return m_position >= m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
};

// Builds a 12-byte header, the words 1, 2 and size in little-endian order, followed by payload
// filler bytes. Size and payload are separate so that a header can claim more than is there.
std::vector<uint8_t> block(uint32_t size, uint32_t payload)
{
    std::vector<uint8_t> b = { 1, 0, 0, 0, 2, 0, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(size >> (8 * i)));
    }
    b.resize(b.size() + payload, 0xEE);
    return b;
}

} // namespace

TEST(PhysicsManager, SkipsTheBlockAndMakesNothing)
{
    struct Asking : PhysicsManager {
        using PhysicsManager::PhysicsManager;
        // Notes the two header words and leaves the result to the base.
        std::shared_ptr<zek::physics::PhysicsWorld> createWorld(uint32_t a, uint32_t b) override
        {
            asked = { a, b };
            return PhysicsManager::createWorld(a, b);
        }
        std::pair<uint32_t, uint32_t> asked { 0, 0 };
    } manager(nullptr);

    auto bytes = block(5, 5);
    bytes.push_back(0x42);
    BytesStream stream(bytes);
    EXPECT_EQ(manager.load(stream), nullptr);
    EXPECT_EQ(manager.asked, (std::pair<uint32_t, uint32_t> { 1, 2 }));
    // 12 header bytes plus 5 of payload; the extra 0x42 at offset 17 stays unread for whoever
    // comes next.
    EXPECT_EQ(stream.tell(), 17u);
    EXPECT_EQ(manager.createObject(), nullptr);
    EXPECT_EQ(manager.createObjectForTag(0x3ec8fe5d), nullptr);
}

TEST(PhysicsManager, BadHeadersFailWithoutRunningAway)
{
    PhysicsManager manager(nullptr);
    // Seven bytes end inside the second header word.
    BytesStream cut(std::vector<uint8_t>(7, 0));
    EXPECT_EQ(manager.load(cut), nullptr);
    // A block size past the end of the stream, and one that would wrap around.
    BytesStream longBlock(block(100, 3));
    EXPECT_EQ(manager.load(longBlock), nullptr);
    // The whole stream is 12 + 3 bytes. A well-formed block gives null too, so the position is the
    // more telling check.
    EXPECT_LE(longBlock.tell(), 15u);
    // In 32 bits 12 + 0xFFFFFFFF is 11, a position inside this stream that seek would accept.
    BytesStream wrapping(block(0xFFFFFFFFu, 0));
    EXPECT_EQ(manager.load(wrapping), nullptr);
}
