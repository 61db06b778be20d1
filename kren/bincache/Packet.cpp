/*
 * Seals outgoing datagrams and opens received ones inside the caller's buffer. Sealing reads the
 * plain type to get the length, enciphers the payload, digests the result and then enciphers
 * everything; opening runs those steps backwards and stops at the first failed check. Both
 * directions share the same helpers, with a flag choosing the cipher direction, so a change to a
 * key or digest input affects both alike. The server must agree on the settings and the payload
 * sizes.
 */
#include "kren/bincache/Packet.h"

#include "engine/crypto/BlockCipher.h"
#include "engine/crypto/Md5.h"

#include <cstring>
#include <optional>

namespace bincache {

namespace {

constexpr std::size_t kPayloadKeyBytes = 128;
constexpr std::size_t kMarkerOffset = 29;

using zek::crypto::BlockCipher;
using zek::crypto::Md5;

// MD5 of the packet length (four bytes in the configured order) and the whole cipher table.
std::optional<Md5::Digest> packetKey(std::size_t length, const Settings& settings)
{
    // The order affects only the key; the header's length field is big-endian either way. For
    // length 64 the hashed bytes are 00 00 00 40 or 40 00 00 00.
    const auto value = static_cast<std::uint32_t>(length);
    std::uint8_t bytes[4];
    if (settings.lengthOrder == LengthOrder::BigEndian) {
        writeU32(bytes, value);
    } else {
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    Md5 md5;
    md5.update(bytes, sizeof bytes);
    md5.update(settings.cipherTable.data(), settings.cipherTable.size());
    return md5.finish();
}

// MD5 of the request id, the (enciphered) payload and the digest text.
std::optional<Md5::Digest> packetDigest(
    const std::uint8_t* packet, std::size_t length, const Settings& settings)
{
    Md5 md5;
    // Needs a length of at least 32, or the subtraction wraps.
    md5.update(packet + kRequestIdOffset, length - kRequestIdOffset);
    md5.update(settings.digestText.data(), settings.digestText.size());
    return md5.finish();
}

void payloadPass(std::uint8_t* packet, std::size_t length, const Settings& settings, bool encipher)
{
    // A fresh cipher starts each pass from cipherInitial, so no state carries over between packets
    // or layers.
    BlockCipher cipher(settings.cipherInitial);
    cipher.setKey(settings.cipherTable.data(), kPayloadKeyBytes);
    cipher.processBuffer(packet + kHeaderBytes, length - kHeaderBytes,
        encipher ? &BlockCipher::encryptBlock : &BlockCipher::decryptBlock);
}

// False when the key could not be made (the digest was not available).
bool packetPass(std::uint8_t* packet, std::size_t length, const Settings& settings, bool encipher)
{
    const auto key = packetKey(length, settings);
    if (!key)
        return false;
    BlockCipher cipher(settings.cipherInitial);
    cipher.setKey(key->data(), key->size());
    cipher.processBuffer(packet, length, encipher ? &BlockCipher::encryptBlock : &BlockCipher::decryptBlock);
    return true;
}

} // namespace

std::uint32_t readU32(const std::uint8_t* bytes)
{
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8
        | std::uint32_t(bytes[3]);
}

void writeU32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

std::size_t payloadSize(std::uint32_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 11:
        return 1;
    case kSetChunk:
        // 16 key bytes, five 4-byte fields, 1302 data bytes and 2 zeros; the largest payload,
        // which fills PacketBuffer exactly.
        return 1340;
    case kSetAck:
        return 4;
    case kGetRequest:
    case 10:
        return 16;
    case kGetAnswer:
        return 12;
    case kChunkRequest:
        return 24;
    case kChunkData:
        // Two 4-byte fields and 1304 data bytes.
        return 1312;
    default:
        return 0;
    }
}

std::size_t buildPacket(PacketBuffer& packet, const Settings& settings)
{
    // The type must still be plain here. A get request gives 48 + 16 = 64.
    const std::size_t length = kHeaderBytes + payloadSize(readU32(packet.data() + kTypeOffset));
    packet[kMarkerOffset] = 0x06;
    packet[kMarkerOffset + 1] = 0x03;
    writeU32(packet.data() + kLengthOffset, static_cast<std::uint32_t>(length));
    payloadPass(packet.data(), length, settings, true);
    const auto digest = packetDigest(packet.data(), length, settings);
    // Without a digest the packet goes out with a zero one, which the server refuses.
    if (digest)
        std::memcpy(packet.data() + kDigestOffset, digest->data(), digest->size());
    else
        std::memset(packet.data() + kDigestOffset, 0, Md5::Digest {}.size());
    packetPass(packet.data(), length, settings, true);
    return length;
}

int verifyPacket(std::uint8_t* packet, std::size_t length, const Settings& settings)
{
    // Comes before any access, because the reported length can exceed the buffer.
    if (length > kMaxPacketBytes)
        return kPacketTooLong;
    // Too short to hold its own length field: nothing beyond the datagram is read.
    if (length < kLengthOffset + 4)
        return kPacketTooShort;
    // The key comes from the received length, so a truncated datagram deciphers to noise.
    if (!packetPass(packet, length, settings, false))
        return kPacketDigestMismatch;
    if (readU32(packet + kLengthOffset) != length)
        return kPacketLengthMismatch;
    // Guards the subtractions in the digest and payload steps below.
    if (length < kHeaderBytes)
        return kPacketTooShort;
    const auto digest = packetDigest(packet, length, settings);
    if (!digest || std::memcmp(digest->data(), packet + kDigestOffset, digest->size()) != 0)
        return kPacketDigestMismatch;
    // Comes last because the digest covers the enciphered payload.
    payloadPass(packet, length, settings, false);
    return kPacketValid;
}

} // namespace bincache
