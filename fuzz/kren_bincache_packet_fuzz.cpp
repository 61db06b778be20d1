// Feeds datagrams to the binary-cache packet check: any bytes must give a
// result without reading past the datagram; and the same bytes taken as a
// plain packet must come back unchanged through sealing and checking.

#include "kren/bincache/Key.h"
#include "kren/bincache/Packet.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace bincache;

    // Exactly the datagram's bytes, so that a read past them is caught.
    std::vector<std::uint8_t> datagram(data, data + size);
    const int result = verifyPacket(datagram.data(), datagram.size());
    if (result < kPacketDigestMismatch || result > kPacketValid)
        std::abort();

    if (size >= kHeaderBytes && size <= kMaxPacketBytes) {
        PacketBuffer plain {};
        std::memcpy(plain.data(), data, size);
        PacketBuffer sealed = plain;
        const std::size_t length = buildPacket(sealed);
        if (length < kHeaderBytes || length > kMaxPacketBytes)
            std::abort();
        if (verifyPacket(sealed.data(), length) != kPacketValid)
            std::abort();
        // Everything the digest covers comes back as it was.
        if (std::memcmp(
                sealed.data() + kRequestIdOffset, plain.data() + kRequestIdOffset, length - kRequestIdOffset)
            != 0)
            std::abort();
    }

    const Key key(std::string_view(reinterpret_cast<const char*>(data), size));
    if (key.toString().size() != Key::kTextLength)
        std::abort();
    return 0;
}
