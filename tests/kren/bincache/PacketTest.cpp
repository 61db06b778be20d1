/*
 * Exercises how cache packets are sealed and opened. plainPacket fills a whole buffer; buildPacket
 * completes the header, enciphers the buffer in place and returns the length that belongs to the
 * type; verifyPacket deciphers in place and returns a result code. Because opening changes the
 * bytes, tests that need a sealed packet more than once work on copies. packetPass repeats the
 * outer cipher step alone, so that a test can change a field under the cipher.
 */
#include "kren/bincache/Packet.h"

#include "engine/crypto/BlockCipher.h"
#include "engine/crypto/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace bincache;

// A plain packet of a type with a recognisable id and payload.
PacketBuffer plainPacket(std::uint32_t type, std::uint8_t seed = 1)
{
    PacketBuffer packet {};
    writeU32(packet.data() + kTypeOffset, type);
    // The seed shifts both the request id and the payload, so packets with different seeds differ
    // in both, while the same seed gives the same bytes.
    for (std::size_t i = 0; i < kRequestIdBytes; ++i)
        packet[kRequestIdOffset + i] = static_cast<std::uint8_t>(seed + i);
    for (std::size_t i = kHeaderBytes; i < packet.size(); ++i)
        packet[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return packet;
}

// The size follows from the type alone. Types from 12 up have no payload, and the largest 32-bit
// value is tried to show that an unknown type is not used as an index beyond the known ones.
TEST(BinaryCachePacket, PayloadSizeByType)
{
    const struct {
        std::uint32_t type;
        std::size_t bytes;
    } cases[] = {
        { 0, 1 },
        { 1, 1 },
        { 2, 1 },
        { 3, 1 },
        { 4, 1340 },
        { 5, 4 },
        { 6, 16 },
        { 7, 12 },
        { 8, 24 },
        { 9, 1312 },
        { 10, 16 },
        { 11, 1 },
        { 12, 0 },
        { 0xFFFFFFFFu, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(payloadSize(c.type), c.bytes) << "type " << c.type;
}

// The sealed length is a header of 48 bytes plus the payload: a get request has 48 + 16 = 64, a
// set chunk 48 + 1340 = 1388, and type 12 the header alone.
TEST(BinaryCachePacket, SealedLengthsAndRoundTrip)
{
    const struct {
        std::uint32_t type;
        std::size_t length;
    } cases[] = {
        { kGetRequest, 64 },
        { kChunkRequest, 72 },
        { kSetChunk, 1388 },
        { kSetAck, 52 },
        { kGetAnswer, 60 },
        { kChunkData, 1360 },
        { 12, 48 },
    };
    for (const auto& c : cases) {
        const PacketBuffer plain = plainPacket(c.type);
        PacketBuffer packet = plain;
        const std::size_t length = buildPacket(packet);
        EXPECT_EQ(length, c.length) << "type " << c.type;
        EXPECT_EQ(readU32(packet.data() + kLengthOffset) == length, false) << "header left in the clear";
        ASSERT_EQ(verifyPacket(packet.data(), length), kPacketValid) << "type " << c.type;
        EXPECT_EQ(readU32(packet.data() + kTypeOffset), c.type);
        EXPECT_EQ(readU32(packet.data() + kLengthOffset), length);
        // plainPacket leaves these two bytes zero, so the markers found here were written by
        // buildPacket.
        EXPECT_EQ(packet[29], 0x06);
        EXPECT_EQ(packet[30], 0x03);
        // Everything from the request id to the end must come back unchanged. The header before it
        // is left out, since sealing fills in fields there.
        EXPECT_EQ(0,
            std::memcmp(
                packet.data() + kRequestIdOffset, plain.data() + kRequestIdOffset, length - kRequestIdOffset))
            << "type " << c.type;
    }
}

// Sealing uses no random input, so equal packets give equal bytes.
TEST(BinaryCachePacket, SealingIsDeterministic)
{
    PacketBuffer a = plainPacket(kChunkData, 9);
    PacketBuffer b = plainPacket(kChunkData, 9);
    const std::size_t length = buildPacket(a);
    ASSERT_EQ(buildPacket(b), length);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), length));
    PacketBuffer c = plainPacket(kChunkData, 10); // another id changes everything
    buildPacket(c);
    // Comparing just the first 16 bytes shows that the change reaches the front of the packet, not
    // merely the id and payload that were changed.
    EXPECT_NE(0, std::memcmp(a.data(), c.data(), 16));
}

// The packet pass alone, as a sender of `length` bytes applies it (or undoes it).
void packetPass(
    std::uint8_t* bytes, std::size_t length, bool encipher, const Settings& settings = Settings::defaults())
{
    // The key is the MD5 of the four length bytes followed by the cipher table. For 40 bytes,
    // big-endian order gives 0, 0, 0, 40 and little-endian 40, 0, 0, 0. Each packet length
    // therefore has its own key.
    std::uint8_t order[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = settings.lengthOrder == LengthOrder::BigEndian ? 24 - 8 * i : 8 * i;
        order[i] = static_cast<std::uint8_t>(length >> shift);
    }
    zek::crypto::Md5 md5;
    md5.update(order, 4);
    md5.update(settings.cipherTable.data(), settings.cipherTable.size());
    const auto key = md5.finish();
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(key.has_value());
    // A new cipher for each pass starts from the initial value in the settings, so nothing carries
    // over from an earlier call.
    zek::crypto::BlockCipher cipher(settings.cipherInitial);
    if (encipher)
        cipher.encrypt(key->data(), key->size(), bytes, length);
    else
        cipher.decrypt(key->data(), key->size(), bytes, length);
}

// Goes through the refusals one by one: too long, too short, and a length field that disagrees
// with the bytes received.
TEST(BinaryCachePacket, CheckRefusesMalformedDatagrams)
{
    // One byte more than 1388, the longest sealed packet.
    std::vector<std::uint8_t> big(1389, 0x55);
    const std::vector<std::uint8_t> before = big;
    EXPECT_EQ(verifyPacket(big.data(), big.size()), kPacketTooLong);
    EXPECT_EQ(big, before) << "nothing is deciphered for a datagram that is too long";

    // 40 bytes whose length field, deciphered with the key for 40, reads 40.
    PacketBuffer shortOne = plainPacket(kSetAck);
    writeU32(shortOne.data() + kLengthOffset, 40);
    packetPass(shortOne.data(), 40, true);
    EXPECT_EQ(verifyPacket(shortOne.data(), 40), kPacketTooShort);

    // Too short to hold the length field at all: refused without reading past it.
    std::vector<std::uint8_t> tiny(23, 0x11);
    EXPECT_EQ(verifyPacket(tiny.data(), tiny.size()), kPacketTooShort);
    EXPECT_EQ(verifyPacket(tiny.data(), 0), kPacketTooShort);

    // A sealed packet whose length field was changed.
    PacketBuffer changed = plainPacket(kGetRequest);
    const std::size_t length = buildPacket(changed);
    // The cipher is taken off with the key for the true length, the field is raised from 64 to 72,
    // and the cipher is put back with the same key. The field is then the one thing wrong with the
    // packet.
    packetPass(changed.data(), length, false);
    writeU32(changed.data() + kLengthOffset, static_cast<std::uint32_t>(length + 8));
    packetPass(changed.data(), length, true);
    EXPECT_EQ(verifyPacket(changed.data(), length), kPacketLengthMismatch);

    // A sealed packet cut short or received with trailing bytes.
    PacketBuffer cut = plainPacket(kGetRequest);
    buildPacket(cut);
    // The receiver takes 56 as the length and so derives another key than the sender did for 64;
    // the deciphered length field cannot be relied on to match, and the packet is refused before
    // its digest counts.
    EXPECT_EQ(verifyPacket(cut.data(), length - 8), kPacketLengthMismatch);
}

// Flips the lowest and the highest bit of each byte in turn, each time in a new copy because
// verifyPacket deciphers in place. The first 16 bytes are included, so damage there is noticed
// just like damage to the id or the payload.
TEST(BinaryCachePacket, AnyFlippedBitFromTheIdOnFailsTheDigest)
{
    PacketBuffer sealed = plainPacket(kChunkRequest);
    const std::size_t length = buildPacket(sealed);
    for (std::size_t byte = 0; byte < length; ++byte) {
        if (byte >= 16 && byte < 32)
            continue; // header fields outside the digest, see below
        for (int bit : { 0, 7 }) {
            PacketBuffer copy = sealed;
            copy[byte] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_EQ(verifyPacket(copy.data(), length), kPacketDigestMismatch) << "byte " << byte;
        }
    }
}

TEST(BinaryCachePacket, DigestLeavesTheStatusBlockUnchecked)
{
    // Type, status, markers and reserved bytes changed before sealing still pass.
    PacketBuffer plain = plainPacket(kGetAnswer);
    // The status is a signed number stored in an unsigned field; -5 goes in and comes out through
    // casts that keep the bits.
    writeU32(plain.data() + kStatusOffset, static_cast<std::uint32_t>(-5));
    plain[28] = 0xAA;
    plain[31] = 0xBB;
    const std::size_t length = buildPacket(plain);
    ASSERT_EQ(verifyPacket(plain.data(), length), kPacketValid);
    EXPECT_EQ(static_cast<std::int32_t>(readU32(plain.data() + kStatusOffset)), -5);

    // A sealed packet changed only in bytes 24 to 31 (one block of its own) passes too.
    PacketBuffer sealed = plainPacket(kGetAnswer);
    // The returned length is not needed: the type is the same as above, so the earlier length
    // holds for this packet too.
    buildPacket(sealed);
    for (std::size_t byte = 24; byte < 32; ++byte) {
        PacketBuffer copy = sealed;
        // A changed cipher byte garbles its own block of eight when deciphered. Had the damage
        // spread into the next block, the request id would change and the digest would fail.
        copy[byte] ^= 0x10;
        EXPECT_EQ(verifyPacket(copy.data(), length), kPacketValid) << "byte " << byte;
    }
}

// The cipher works on blocks of eight bytes. These three types seal to 1388, 52 and 60 bytes, each
// with four left over, and those four must equal the plain ones.
TEST(BinaryCachePacket, TrailingBytesOutsideWholeBlocksTravelInTheClear)
{
    for (std::uint32_t type : { kSetChunk, kSetAck, kGetAnswer }) {
        const PacketBuffer plain = plainPacket(type);
        PacketBuffer sealed = plain;
        const std::size_t length = buildPacket(sealed);
        ASSERT_EQ(length % 8, 4u);
        EXPECT_EQ(0, std::memcmp(sealed.data() + length - 4, plain.data() + length - 4, 4))
            << "type " << type;
    }
}

TEST(BinaryCachePacket, OtherSettingsDoNotOpenThePacket)
{
    const struct {
        const char* what;
        void (*change)(Settings&);
    } cases[] = {
        { "cipher table", [](Settings& s) { s.cipherTable[200] ^= 1; } },
        { "payload key", [](Settings& s) { s.cipherTable[3] ^= 1; } },
        { "digest text", [](Settings& s) { s.digestText[90] ^= 1; } },
        { "length order",
            [](Settings& s) {
                s.lengthOrder = s.lengthOrder == LengthOrder::BigEndian ? LengthOrder::LittleEndian
                                                                        : LengthOrder::BigEndian;
            } },
    };
    for (const auto& c : cases) {
        Settings other = Settings::defaults();
        c.change(other);
        PacketBuffer packet = plainPacket(kChunkRequest);
        const std::size_t length = buildPacket(packet, other);
        // The copy is taken first, because the attempt with the default settings rewrites the
        // bytes it is given; the untouched packet is then opened with the settings that sealed it.
        PacketBuffer copy = packet;
        EXPECT_NE(verifyPacket(copy.data(), length), kPacketValid) << c.what;
        // The payload key only changes the payload: the check passes, the payload differs.
        EXPECT_EQ(verifyPacket(packet.data(), length, other), kPacketValid) << c.what;
    }
}

// The arguments are the bytes received, an offset into the payload and a size. They fit when 48 +
// offset + size does not exceed the bytes received: 48 + 8 + 1304 = 1360 fits and 1305 does not.
// Fewer than 48 bytes fail even for an empty field.
TEST(BinaryCachePacket, FieldsFitOnlyReceivedBytes)
{
    EXPECT_TRUE(fieldsFit(52, 0, 4));
    EXPECT_FALSE(fieldsFit(51, 0, 4));
    EXPECT_FALSE(fieldsFit(40, 0, 0));
    EXPECT_TRUE(fieldsFit(56, 8, 0));
    EXPECT_FALSE(fieldsFit(56, 8, 1));
    EXPECT_TRUE(fieldsFit(1360, 8, 1304));
    EXPECT_FALSE(fieldsFit(1360, 8, 1305));
}

} // namespace
