#pragma once

// UTF-8 text functions for the text renderer and the game's text code.
//
// The decoder is lenient by design (it passes overlong forms, surrogates and
// values above U+10FFFF on as decoded, and ignores the top bits of
// continuation bytes) but never reads past the end of its text: a byte that
// cannot start a sequence, or a sequence cut off by the end, decodes as
// U+FFFD. isValidUtf8 is the strict check that paths must pass, and
// decodeWellFormed the strict decoder under it.
//
// These functions are their own small library (zek_utf8), so that the
// platform store and the tools check UTF-8 the same way without the engine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zek::util {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

struct DecodedCodePoint {
    std::uint32_t codePoint = 0;
    std::size_t length = 0; // bytes consumed, at least 1 when text remained
};

// Decodes the code point that starts at `offset` (which must be below the
// size of `text`).
DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset);

// Calls `function` with each decoded code point in order.
template<class Function> void forEachCodePoint(std::string_view text, Function&& function)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        function(decoded.codePoint);
        offset += decoded.length;
    }
}

// Decodes the well-formed sequence (shortest form, no surrogate, nothing
// above U+10FFFF) that starts at `offset`, which must be below the size of
// `text`; length 0 when the bytes there are not one.
DecodedCodePoint decodeWellFormed(std::string_view text, std::size_t offset);

// Bytes encodeUtf8 produces for the code point (1 to 6).
std::int32_t utf8Length(std::uint32_t codePoint);

// The 1 to 6 byte form of the code point; 0 gives the empty text. No range check.
std::string encodeUtf8(std::uint32_t codePoint);

// The text without leading and trailing tab, space and U+3000; line breaks
// count as content.
std::string trim(std::string_view text);

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

} // namespace zek::util
