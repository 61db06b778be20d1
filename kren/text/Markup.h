#pragma once
// The small markup of the game's texts and the string functions that build
// it. Markup: numbered parameters "{1}", "{2}" ... filled in before drawing,
// the line break "<br>", any other tag (text from a "<" to the next ">")
// drawn at 0.7 times the size, and the entities "&lt;", "&gt;", "&amp;"
// (other entities, text from a "&" to the next ";", are dropped).
//
// The scanners read a text once from left to right, with no recursion and no
// regular expression, so line breaks inside a text and texts of any length
// are handled alike. Pure functions, callable from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kren::text {

// A text split at its first complete "<...>" or "&...;": what comes before,
// the content between the delimiters, and what follows.
struct MarkupSplit {
    std::string_view before;
    std::string_view inner;
    std::string_view rest;
};
// The first "<" that a ">" follows, up to that ">"; none without one.
std::optional<MarkupSplit> splitAtTag(std::string_view text);
// The first "&" that a ";" follows, up to that ";"; none without one.
std::optional<MarkupSplit> splitAtEntity(std::string_view text);

// Every "{1}" becomes parameters[0], "{2}" parameters[1] and so on, in one
// pass over `text`: the values are inserted as they stand and never read
// again, so a value holding "{2}" or "$&" shows just that. Numbers without a
// parameter stay as written.
std::string formatPlaceholders(std::string_view text, const std::vector<std::string>& parameters);
// Every "{n}" becomes `value`, inserted as it stands.
std::string replacePlaceholder(std::string_view text, int n, std::string_view value);
// The first occurrence of `marker` becomes "<br>"; false (text unchanged) when
// there is none or the marker is empty.
bool replaceFirstWithBr(std::string& text, std::string_view marker);
// Written line breaks become "<br>": first every backslash, backslash, "n",
// then every backslash, "n", then every newline character.
std::string lineBreaksToBr(std::string_view text);
// Every "<br>" becomes a newline character.
std::string brToLineBreaks(std::string_view text);
// 1 plus the number of "<br>" in the text.
int countLines(std::string_view text);
// "&" to "&amp;", "<" to "&lt;", ">" to "&gt;"; for outside texts (user names)
// put into marked-up texts.
std::string htmlEscape(std::string_view text);
// The three entities back to their characters; other entities are dropped.
std::string htmlUnescape(std::string_view text);
// The part after "://" (when present) up to the first "/" (when present).
std::string urlHost(std::string_view url);

} // namespace kren::text
