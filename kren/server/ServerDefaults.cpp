// The connection's own constants, chosen once from a random source and kept
// here, and only here. They are defaults that the settings store's SERVER_*
// keys replace (kren::framework::Option::serverSettings), so nothing prints
// them.

#include "kren/server/ServerSettings.h"

namespace kren::server {

const ServerSettings& ServerSettings::defaults()
{
    static const ServerSettings settings {
        .keyStreamSeed = 0x8c1e52d7u,
        .keyStreamLength = 4093,
        .initialPassphrase = "hV3q+Tz8Lw2cR7nE",
        .keySalt = { 0x3e, 0x91, 0x0b, 0xd4, 0x7a, 0x25, 0xc8, 0x6f },
        .version = "2.05.00.009",
        .requireLoginKey = false,
    };
    return settings;
}

} // namespace kren::server
