// Feeds arbitrary bytes to the ".vcd" header conversion and descrambling, then
// whatever payload comes out to the decoder its first bytes choose.

#include "sound/decoder/ISoundDecoder.h"
#include "sound/vcd/VcdContainer.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    using namespace vk::sound;
    std::vector<std::uint8_t> bytes(data, data + size);
    const int n = static_cast<int>(size);
    if (!vcd::isHeaded(bytes.data(), n) || vcd::convertHeader(bytes.data(), n) != 0)
        return 0;
    vcd::VcdHeader header;
    if (!vcd::readHeader(bytes.data(), n, header))
        __builtin_trap(); // a header that converted must read back
    if (vcd::descramblePayload(bytes.data(), n) != 0)
        return 0;
    // A second pass over the same buffer finds nothing more to do.
    const std::vector<std::uint8_t> once = bytes;
    if (vcd::convertHeader(bytes.data(), n) != 0 || vcd::descramblePayload(bytes.data(), n) != 0 || bytes != once)
        __builtin_trap();

    const std::uint8_t* payload = bytes.data() + header.headerSize;
    const int payloadSize = n - header.headerSize;
    auto decoder = decoder::createDecoder(payload, payloadSize);
    if (!decoder || decoder->open(payload, payloadSize) <= 0)
        return 0;
    decoder::SoundBlock block;
    for (int i = 0; i < 16 && decoder->decode(block) > 0; ++i) {
    }
    return 0;
}
