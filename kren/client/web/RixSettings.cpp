// The web-service client's own constants, chosen once from a random source
// and kept here, and only here. They are defaults that configuration
// replaces, so nothing prints them.

#include "kren/client/web/RixSettings.h"

#include "kren/framework/Option.h"
#include "tov/FormatTime.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kren::client {

namespace {

// Accepts the text only when the whole of it is one decimal number that fits 64 bits.
// std::from_chars skips no spaces and takes no sign for an unsigned value, so " 5", "-1" and "12x"
// all give nullopt, as does an empty text.
std::optional<uint64_t> readDecimal(const std::string& text)
{
    uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

RixSettings makeDefaults()
{
    RixSettings settings;
    settings.applicationKey = "dVXqPRk1q9Ijycwde1vcVOB4Zhl5eoNA";
    settings.sessionDivisor = 100003;
    settings.sessionMask = 0xcb1f082bu;
    settings.platform = "pc";
    settings.baseAddress = "https://api.quorvane.example/game/quorvane";
    settings.curl = server::CurlSettings::defaults();
    settings.albumKeySeed = 0x5e93c1a7u;
    settings.albumKeyLength = 3989;
    return settings;
}

} // namespace

std::string readProcessEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

const RixSettings& RixSettings::defaults()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this first initialization safe between threads.
    static const RixSettings settings = makeDefaults();
    return settings;
}

RixSettings readRixSettings(framework::Option& option, const EnvironmentReader& environment)
{
    // Works on a copy, so the shared defaults stay unchanged. albumFolder has no key here and
    // keeps its default.
    RixSettings settings = RixSettings::defaults();
    if (std::string key = option.readString("WEB_APP_KEY"); !key.empty())
        settings.applicationKey = std::move(key);
    // 0 is refused because the divisor must never be 0, and the upper bound is checked before the
    // cast so that no bits are lost.
    if (const auto divisor = readDecimal(option.readString("WEB_SESSION_DIVISOR"));
        divisor && *divisor >= 1 && *divisor <= UINT32_MAX)
        settings.sessionDivisor = static_cast<uint32_t>(*divisor);
    // Here 0 is a valid value: the text "0" sets the mask to 0, while an empty text reads as
    // nullopt and keeps the default.
    if (const auto mask = readDecimal(option.readString("WEB_SESSION_MASK")); mask && *mask <= UINT32_MAX)
        settings.sessionMask = static_cast<uint32_t>(*mask);
    if (std::string platform = option.readString("WEB_PLATFORM"); !platform.empty())
        settings.platform = std::move(platform);
    // The first source that is not empty wins, and the later ones are then not asked.
    if (std::string caFile = option.readString("WEB_CA_FILE"); !caFile.empty())
        settings.curl.caFile = std::move(caFile);
    else if (std::string bundle = environment("CURL_CA_BUNDLE"); !bundle.empty())
        settings.curl.caFile = std::move(bundle);
    else if (std::string certFile = environment("SSL_CERT_FILE"); !certFile.empty())
        settings.curl.caFile = std::move(certFile);
    // Text that is no number and values above 600000 are passed over silently; only a number below
    // kMinRetryWindow is logged. So 999 keeps the present window with a warning, 1000 is taken,
    // and 600001 changes nothing.
    if (const auto window = readDecimal(option.readString("WEB_RETRY_MS")); window && *window <= 600000) {
        if (std::chrono::milliseconds(*window) >= kMinRetryWindow)
            settings.curl.retryWindow = std::chrono::milliseconds(*window);
        else
            std::fprintf(stderr,
                "%s WARN | WEB_RETRY_MS below %lld ms is refused; the retry window stays %lld ms\n",
                tov::formatTime("%F %T").c_str(), static_cast<long long>(kMinRetryWindow.count()),
                static_cast<long long>(settings.curl.retryWindow.count()));
    }
    if (const auto cap = readDecimal(option.readString("WEB_MAX_REPLY_BYTES"));
        cap && *cap >= 1024 && *cap <= 268435456)
        settings.curl.maxReplyBytes = static_cast<std::size_t>(*cap);
    if (const auto seed = readDecimal(option.readString("ALBUM_KEY_SEED")); seed && *seed <= UINT32_MAX)
        settings.albumKeySeed = static_cast<uint32_t>(*seed);
    // 0 is refused, so a configured key stream has at least one element.
    if (const auto length = readDecimal(option.readString("ALBUM_KEY_LENGTH"));
        length && *length >= 1 && *length <= 65536)
        settings.albumKeyLength = static_cast<uint32_t>(*length);
    return settings;
}

} // namespace kren::client
