#pragma once

// The values the web-service client shares with the web service: the
// application key that signs the account requests, the divisor and mask the
// session key is derived with, and the platform text of the request header;
// with the transport's retry window and authority file. They are settings:
// defaults() holds the values this project chose (RixSettings.cpp),
// readRixSettings takes the configured ones. Never print or log them.

#include "kren/server/Curl.h"

#include <chrono>
#include <cstdint>
#include <functional>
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

// The shortest retry window the settings may ask for: below it the first
// pause already ends the window, and 0 would send nothing at all.
inline constexpr std::chrono::milliseconds kMinRetryWindow { 1000 };

// Reads one variable of the process environment; empty when unset.
using EnvironmentReader = std::function<std::string(const char* name)>;
std::string readProcessEnvironment(const char* name);

// The defaults, with every value the settings store holds in its place:
// "WEB_APP_KEY", "WEB_SESSION_DIVISOR", "WEB_SESSION_MASK" (decimal),
// "WEB_PLATFORM", "WEB_CA_FILE" (the authority file), "WEB_RETRY_MS" (the
// retry window, 1000 to 600000), "WEB_MAX_REPLY_BYTES" (the reply cap, 1024
// to 268435456), "ALBUM_KEY_SEED" and "ALBUM_KEY_LENGTH" (decimal, the length
// 1 to 65536). A value that does not read keeps its default, and a retry
// window below the minimum says so in one log line; the store never writes
// these keys. Without WEB_CA_FILE the authority file comes from the
// environment as libcurl's own tool takes it: CURL_CA_BUNDLE, else
// SSL_CERT_FILE; with none of them, libcurl's default store.
RixSettings readRixSettings(
    framework::Option& option, const EnvironmentReader& environment = readProcessEnvironment);

} // namespace kren::client
