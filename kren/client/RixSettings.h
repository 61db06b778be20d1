#pragma once

// The values the web-service client shares with the web service: the
// application key that signs the account requests, the divisor and mask the
// session key is derived with, and the platform text of the request header;
// with the transport's retry window and authority file. They are settings:
// defaults() holds the values this project chose (RixSettingsDefaults.cpp),
// readRixSettings takes the configured ones. Never print or log them.

#include "kren/server/Curl.h"

#include <cstdint>
#include <string>

namespace kren::framework {
class Option;
}

namespace kren::client {

struct RixSettings {
    std::string applicationKey; // 32 ASCII letters and digits
    uint32_t sessionDivisor = 1; // never 0
    uint32_t sessionMask = 0;
    std::string platform; // header "platform"
    // Start of every request address until the text table replaces it.
    std::string baseAddress;
    server::CurlSettings curl;
    // The key stream that scrambles the album cache file; changing it makes
    // the cache start over empty.
    uint32_t albumKeySeed = 0;
    uint32_t albumKeyLength = 0;
    // The album cache's folder; empty: the local data folder.
    std::string albumFolder;

    static const RixSettings& defaults();
};

// The defaults, with every value the settings store holds in its place:
// "WEB_APP_KEY", "WEB_SESSION_DIVISOR", "WEB_SESSION_MASK" (decimal),
// "WEB_PLATFORM", "WEB_CA_FILE" (an extra authority file) and
// "WEB_RETRY_MS" (the retry window), "ALBUM_KEY_SEED" and "ALBUM_KEY_LENGTH"
// (decimal, the length 1 to 65536). A value that does not read keeps its
// default; the store never writes these keys.
RixSettings readRixSettings(framework::Option& option);

} // namespace kren::client
