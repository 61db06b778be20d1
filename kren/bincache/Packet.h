#pragma once

// The binary cache's datagram: a 48-byte header and a payload whose size the
// packet type fixes, all integers big-endian.
//
//    0  16  digest: MD5 of the request id, the enciphered payload and the digest text
//   16   4  packet type
//   20   4  packet length, 48 + payload size
//   24   4  status, signed; negative in a reply: the server refuses the exchange
//   28   4  reserved, 0x06, 0x03, reserved
//   32  16  request id, the same in every packet of one exchange
//   48   n  payload
//
// Sealing enciphers the payload under the payload key (the first 128 bytes of
// the cipher table), stores the digest, then enciphers the whole packet under
// the packet key (MD5 of the length's four bytes and the 256-byte table), so
// every length has its own key. The check undoes this in reverse order. It
// does not judge the type, status or request id (the exchanges do), nor the
// length against the type: a reply may be shorter than its type's payload,
// and readers must take fields only from received bytes (see `fieldsFit`).
//
// Sealing and checking work in place and never allocate a buffer of their own.
// Any thread may call them; each call keeps its own cipher state.

#include "kren/bincache/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace bincache {

inline constexpr std::size_t kHeaderBytes = 48;
inline constexpr std::size_t kMaxPayloadBytes = 1340;
inline constexpr std::size_t kMaxPacketBytes = kHeaderBytes + kMaxPayloadBytes; // 1388
inline constexpr std::size_t kChunkBytes = 1302; // data bytes of a set chunk
inline constexpr std::size_t kMaxChunkData = 1304; // data bytes a chunk-data packet can carry

using PacketBuffer = std::array<std::uint8_t, kMaxPacketBytes>;

// Packet types the client sends or expects.
enum PacketType : std::uint32_t {
    kSetChunk = 4, // key, index, length, count, total, chunk size, 1302 data bytes, 2 zero bytes
    kSetAck = 5, // index of the chunk received
    kGetRequest = 6, // key
    kGetAnswer = 7, // chunk count, total length, chunk size
    kChunkRequest = 8, // key, index, expected length
    kChunkData = 9, // index, data length, up to 1304 data bytes
};

// Header offsets.
inline constexpr std::size_t kDigestOffset = 0;
inline constexpr std::size_t kTypeOffset = 16;
inline constexpr std::size_t kLengthOffset = 20;
inline constexpr std::size_t kStatusOffset = 24;
inline constexpr std::size_t kRequestIdOffset = 32;
inline constexpr std::size_t kRequestIdBytes = 16;

// Results of verifyPacket.
inline constexpr int kPacketValid = 0;
inline constexpr int kPacketTooLong = -1; // more than 1388 bytes; nothing deciphered
inline constexpr int kPacketLengthMismatch = -2; // the length field differs from the datagram's length
inline constexpr int kPacketTooShort = -3; // shorter than the header
inline constexpr int kPacketDigestMismatch = -4;

// Payload bytes of a type: 1 for 0 to 3 and 11, 16 for 6 and 10, 0 from 12 on.
std::size_t payloadSize(std::uint32_t type);

// Seals a packet whose type, status, reserved bytes, request id and plain
// payload are filled in; returns its length, 48 + payloadSize(type).
std::size_t buildPacket(PacketBuffer& packet, const Settings& settings = Settings::defaults());

// Checks a received datagram of `length` bytes in place (the buffer holds at
// least that many). kPacketValid, and the buffer holds the plain packet; else
// a negative result above, and the buffer is of no further use.
int verifyPacket(std::uint8_t* packet, std::size_t length, const Settings& settings = Settings::defaults());

// Whether a received packet of `length` bytes holds `bytes` payload bytes
// from payload offset `offset`.
constexpr bool fieldsFit(std::size_t length, std::size_t offset, std::size_t bytes)
{
    return length >= kHeaderBytes && length - kHeaderBytes >= offset
        && length - kHeaderBytes - offset >= bytes;
}

std::uint32_t readU32(const std::uint8_t* bytes);
void writeU32(std::uint8_t* bytes, std::uint32_t value);

} // namespace bincache
