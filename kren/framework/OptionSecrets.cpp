// The values the game shares with its servers, read from the settings store:
// the game-server connection's key stream, pass phrase, salt, login rule and
// public key file, the binary cache's cipher table, digest text, length order
// and blob cap, the web API's address and the home screen's daily area codes.
// Every key is optional and keeps the project's default when it is missing; a
// value that does not read keeps the default too, and one line names the key
// (never the value). save never writes these keys.

#include "kren/bincache/Settings.h"
#include "kren/framework/Option.h"
#include "kren/server/Base64.h"
#include "kren/server/ServerSettings.h"
#include "tov/FormatTime.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kren::framework {
namespace {

// Longest key stream a setting may ask for; the default is about 4 KB.
constexpr std::uint64_t kMaxKeyStreamLength = 1u << 20;
// Largest blob cap a setting may ask for; pictures are tens of kilobytes.
constexpr std::uint64_t kMaxBlobCap = 256u << 20;

void reportUnreadable(std::string_view key)
{
    std::fprintf(stderr, "%s settings: %.*s does not read; its default stays\n",
        tov::formatTime("%F %T").c_str(), static_cast<int>(key.size()), key.data());
}

// A plain unsigned decimal in [low, high]: nothing else, not even blanks.
std::optional<std::uint64_t> readBounded(std::string_view text, std::uint64_t low, std::uint64_t high)
{
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}

bool isPrintableAscii(std::string_view text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Reads `key` and hands a non-empty text to `apply`, which answers whether
// it was good; a bad one is reported.
template<typename Apply> void readSetting(Option& option, std::string_view key, Apply apply)
{
    const std::string text = option.readString(key);
    if (!text.empty() && !apply(text))
        reportUnreadable(key);
}

// Digits, lower-case letters and punctuation: what a daily code is made of.
bool isDailyCodeText(std::string_view text)
{
    if (text.size() != Option::kDailyCodeLength)
        return false;
    for (const char c : text) {
        if (c <= 0x20 || c > 0x7e || (c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

} // namespace

server::ServerSettings Option::serverSettings()
{
    server::ServerSettings settings = server::ServerSettings::defaults();
    readSetting(*this, "SERVER_KEY_STREAM_SEED", [&](const std::string& text) {
        const auto seed = readBounded(text, 0, UINT32_MAX);
        if (seed)
            settings.keyStreamSeed = static_cast<std::uint32_t>(*seed);
        return seed.has_value();
    });
    readSetting(*this, "SERVER_KEY_STREAM_LENGTH", [&](const std::string& text) {
        const auto length = readBounded(text, 0, kMaxKeyStreamLength);
        if (length)
            settings.keyStreamLength = static_cast<std::uint32_t>(*length);
        return length.has_value();
    });
    readSetting(*this, "SERVER_INITIAL_PASSPHRASE", [&](const std::string& text) {
        if (text.size() != 16 || !isPrintableAscii(text))
            return false;
        settings.initialPassphrase = text;
        return true;
    });
    readSetting(*this, "SERVER_KEY_SALT", [&](const std::string& text) {
        if (text.size() != settings.keySalt.size() * 2)
            return false;
        std::array<std::uint8_t, 8> salt {};
        for (std::size_t i = 0; i < salt.size(); ++i) {
            const auto high = hexDigit(text[2 * i]);
            const auto low = hexDigit(text[2 * i + 1]);
            if (!high || !low)
                return false;
            salt[i] = static_cast<std::uint8_t>(*high << 4 | *low);
        }
        settings.keySalt = salt;
        return true;
    });
    readSetting(*this, "SERVER_REQUIRE_LOGIN_KEY", [&](const std::string& text) {
        if (text != "0" && text != "1")
            return false;
        settings.requireLoginKey = text == "1";
        return true;
    });
    return settings;
}

std::string Option::webBaseUrl()
{
    std::string address;
    readSetting(*this, "WEB_BASE_URL", [&](const std::string& text) {
        // Only a web address: the client signs and sends the account's requests there.
        if (text.rfind("https://", 0) != 0 && text.rfind("http://", 0) != 0)
            return false;
        if (!isPrintableAscii(text) || text.find(' ') != std::string::npos)
            return false;
        address = text;
        return true;
    });
    return address;
}

std::string Option::serverPublicKeyFile()
{
    return readString("SERVER_PUBLIC_KEY_FILE");
}

bincache::Settings Option::binaryCacheSettings()
{
    bincache::Settings settings = bincache::Settings::defaults();
    readSetting(*this, "BINCACHE_CIPHER_TABLE", [&](const std::string& text) {
        const std::vector<std::uint8_t> table = server::base64Decode(text);
        if (table.size() != settings.cipherTable.size())
            return false;
        std::copy(table.begin(), table.end(), settings.cipherTable.begin());
        return true;
    });
    readSetting(*this, "BINCACHE_DIGEST_TEXT", [&](const std::string& text) {
        if (text.size() != bincache::Settings::kDigestTextBytes || !isPrintableAscii(text))
            return false;
        settings.digestText = text;
        return true;
    });
    readSetting(*this, "BINCACHE_LENGTH_BIG_ENDIAN", [&](const std::string& text) {
        if (text != "0" && text != "1")
            return false;
        settings.lengthOrder
            = text == "1" ? bincache::LengthOrder::BigEndian : bincache::LengthOrder::LittleEndian;
        return true;
    });
    readSetting(*this, "BINCACHE_MAX_BLOB_BYTES", [&](const std::string& text) {
        const auto cap = readBounded(text, 1, kMaxBlobCap);
        if (cap)
            settings.maxBlobBytes = static_cast<std::size_t>(*cap);
        return cap.has_value();
    });
    return settings;
}

std::vector<std::string> Option::areaDailyCodes()
{
    std::vector<std::string> codes;
    readSetting(*this, "AREA_DAILY_CODES", [&](const std::string& text) {
        std::vector<std::string> read;
        std::size_t at = 0;
        while (read.size() <= kDailyCodeCount) {
            const std::size_t blank = text.find(' ', at);
            read.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
            if (blank == std::string::npos)
                break;
            at = blank + 1;
        }
        if (read.size() != kDailyCodeCount)
            return false;
        for (const std::string& code : read) {
            if (!isDailyCodeText(code))
                return false;
        }
        // Two areas with one code would share their daily key.
        if (std::set<std::string>(read.begin(), read.end()).size() != read.size())
            return false;
        codes = std::move(read);
        return true;
    });
    return codes;
}

} // namespace kren::framework
