/*
 * Builds script and address strings for web pages by plain text work, without touching a page or
 * browser. formScript chains the blocks of fieldScript, and gameRecordAddress passes a
 * percent-encoded id through replaceNumberedPlaceholders. The functions keep no state between
 * calls.
 */
#include "kren/framework/WebPages.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace kren::framework {

std::string fieldScript(std::string_view id, std::string_view value)
{
    std::string escaped;
    if (value.empty()) {
        escaped = "-";
    }
    for (const char c : value) {
        // The value ends up between apostrophes in the script, where a bare one would end the
        // literal early: it's becomes it\'s.
        if (c == '\\' || c == '"' || c == '\'') {
            escaped += '\\';
        }
        escaped += c;
    }
    std::string script = "{var elem = document.getElementById('";
    script += id;
    script += "');if(elem != null) {elem.value='";
    script += escaped;
    script += "';}}";
    return script;
}

std::string formScript(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string script;
    for (const auto& [id, value] : fields) {
        script += fieldScript(id, value);
    }
    return script;
}

std::string percentEncode(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // isalnum needs a non-negative argument, and a sign-extended char would print more than
        // two hex digits below.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

bool isWebAddress(std::string_view address)
{
    const auto startsWith = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) {
            return false;
        }
        // Only the address is lowered, so the prefixes passed in must be lower case.
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string replaceNumberedPlaceholders(std::string_view pattern, const std::vector<std::string>& parameters)
{
    std::string out;
    size_t at = 0;
    while (at < pattern.size()) {
        if (pattern[at] == '{') {
            size_t digitsEnd = at + 1;
            // Takes at most four digits, which keeps stoul far from overflow; "{12345}" stops at
            // the 5 and is copied literally.
            while (digitsEnd < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[digitsEnd]))
                && digitsEnd - at <= 4) {
                ++digitsEnd;
            }
            if (digitsEnd > at + 1 && digitsEnd < pattern.size() && pattern[digitsEnd] == '}') {
                const size_t number = std::stoul(std::string(pattern.substr(at + 1, digitsEnd - at - 1)));
                // "{0}" and numbers beyond the list fall through to the literal copy.
                if (number >= 1 && number <= parameters.size()) {
                    out += parameters[number - 1];
                    at = digitsEnd + 1;
                    continue;
                }
            }
        }
        out += pattern[at];
        ++at;
    }
    return out;
}

std::string gameRecordAddress(
    std::string_view pattern, std::string_view baseText, std::string_view gameId, int turn)
{
    if (gameId.empty()) {
        return {};
    }
    std::string first = percentEncode(gameId);
    if (turn > 0) {
        // Added after the encoding so that "&" and "=" stay separators: id "a b" with turn 3 gives
        // "a%20b&t=3".
        first += "&t=" + std::to_string(turn);
    }
    return replaceNumberedPlaceholders(pattern, { first, std::string(baseText) });
}

std::string formatDateTimeWithOffset(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (localtime_r(&time, &local) == nullptr) {
        return {};
    }
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return std::string(text, length);
}

std::string selfClosingAddress(std::string_view address)
{
    // "x/y/page.php" gives "x/y/close.php", and "page.php" gives just "close.php".
    const size_t slash = address.rfind('/');
    std::string folder
        = slash == std::string_view::npos ? std::string() : std::string(address.substr(0, slash + 1));
    return folder + "close.php";
}

} // namespace kren::framework
