#pragma once
// The text rules of the one-line prompt, as pure functions: the display width of a text (half-width
// characters count 1, all others 2), the width limiter's decision after a change of the control's
// text, and the removal of emoji and symbol characters from an accepted text.

#include <optional>
#include <string>
#include <string_view>

namespace kren::platform::wx {

// 1 for each code point up to 127, 2 for any other.
int displayWidth(std::string_view utf8);
// The longest prefix whose display width stays within `maxWidth`.
std::string cutToWidth(std::string_view utf8, int maxWidth);

// What the control shows after the width limiter.
struct WidthFix {
    std::string text;
    long selectionStart = 0;
    long selectionEnd = 0;
};

// The limiter's answer for a new content of the control, given the last content that fitted and the
// selection remembered at the last key press: nothing when the content fits (it becomes the last
// accepted text); otherwise the text and selection to put back. A change into an already full text
// with no selection is undone; any other is cut to the width, with the caret at the remembered end.
std::optional<WidthFix> fitToWidth(std::string_view content, std::string_view lastAccepted,
    long selectionStart, long selectionEnd, int maxWidth);

// Whether a code point survives the symbol removal.
bool keepsCodePoint(char32_t codePoint);
// The text without emoji, dingbats, miscellaneous symbols, variation selectors, surrogates and
// private-use characters, except for a few symbols that names may hold.
std::string removeSymbols(std::string_view utf8);

} // namespace kren::platform::wx
