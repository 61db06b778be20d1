#pragma once
// The text work behind the context's web pages: the scripts that fill a web form's fields, the game
// record address, the close address of a self-closing page, and the check that only web addresses are
// handed to the browser.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kren::framework {

// One field script: sets the value of the element with id `id` when the page has one. An empty value
// is written as "-"; backslashes, double quotes and apostrophes in the value are escaped.
std::string fieldScript(std::string_view id, std::string_view value);
// The field scripts of (id, value) pairs joined in order.
std::string formScript(const std::vector<std::pair<std::string, std::string>>& fields);

// Every byte outside the unreserved set (letters, digits, "-", "_", ".", "~") as %XX.
std::string percentEncode(std::string_view text);
// An address that starts with "http://" or "https://" (letters in any case).
bool isWebAddress(std::string_view address);

// Each "{N}" (N = 1, 2, ...) of the pattern replaced by parameter N; other braces stay.
std::string replaceNumberedPlaceholders(std::string_view pattern, const std::vector<std::string>& parameters);
// The game record page for a game id and a turn: empty for an empty id; the id percent-encoded, then
// "&t=" and the turn when it is above 0, as parameter 1, and the base text as parameter 2.
std::string gameRecordAddress(
    std::string_view pattern, std::string_view baseText, std::string_view gameId, int turn);
// Seconds since 1970 as local date and time with the time-zone offset: "2026-12-26 19:16:00 +0000".
std::string formatDateTimeWithOffset(int64_t seconds);

// The page's folder (up to and including its last "/", none without one) followed by "close.php".
std::string selfClosingAddress(std::string_view address);

} // namespace kren::framework
