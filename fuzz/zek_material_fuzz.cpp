// Material chunk lists from untrusted model data.

#include "engine/binary/BinaryReader.h"
#include "engine/render/Material.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a 32-bit length, and the cast below would wrap a larger size: 4294967301
    // bytes would be passed as 5.
    if (size > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    zek::binary::BinaryReader reader(data, static_cast<uint32_t>(size));
    zek::render::Material material;
    material.load(reader, 0);
    return 0;
}
