/*
 * Measures, trims and filters UTF-8 text, with no state kept between calls. The width functions
 * and fitToWidth share one rule, 1 column up to code point 127 and 2 above it, so measuring and
 * cutting must change together. removeSymbols rebuilds a text from the code points that
 * keepsCodePoint lets through, which consults the two range tables.
 */
#include "kren/platform/wx/TextEntryRules.h"

#include "engine/util/Utf8.h"

#include <algorithm>
#include <array>

namespace kren::platform::wx {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Code points that are dropped unless listed below.
constexpr std::array<Range, 6> droppedRanges = { {
    { 0x2700, 0x27BF }, // dingbats
    { 0x2600, 0x26FF }, // miscellaneous symbols
    { 0xFE00, 0xFE0F }, // variation selectors
    { 0x180B, 0x180D }, // Mongolian free variation selectors
    { 0xD800, 0xDFFF }, // surrogates
    { 0xE000, 0xF8FF }, // private use
} };

// The symbols that pass anyway (40 code points).
constexpr std::array<Range, 11> keptSymbols = { {
    { 0x2713, 0x2713 },
    { 0x2756, 0x2756 },
    { 0x2776, 0x277F },
    { 0x2600, 0x2603 },
    { 0x2605, 0x2606 },
    { 0x260E, 0x260E },
    { 0x2616, 0x2617 },
    { 0x261E, 0x261E },
    { 0x2640, 0x2640 },
    { 0x2642, 0x2642 },
    { 0x2660, 0x266F },
} };

// Both ends of a range count as inside. The scan is linear, so the tables need no sorting.
bool inside(const Range* first, const Range* last, char32_t codePoint)
{
    return std::any_of(first, last,
        [codePoint](const Range& range) { return codePoint >= range.first && codePoint <= range.last; });
}

} // namespace

int displayWidth(std::string_view utf8)
{
    int width = 0;
    zek::util::forEachCodePoint(utf8, [&](uint32_t codePoint) { width += codePoint <= 127 ? 1 : 2; });
    return width;
}

std::string cutToWidth(std::string_view utf8, int maxWidth)
{
    int width = 0;
    for (size_t offset = 0; offset < utf8.size();) {
        const auto decoded = zek::util::decodeCodePoint(utf8, offset);
        width += decoded.codePoint <= 127 ? 1 : 2;
        // The check comes before the offset moves on, so a code point that would overflow is left
        // out whole. With a limit of 4, widths 1, 2 and 2 add up to 1, 3 and 5, and the first two
        // code points are returned.
        if (width > maxWidth) {
            return std::string(utf8.substr(0, offset));
        }
        offset += decoded.length;
    }
    return std::string(utf8);
}

std::optional<WidthFix> fitToWidth(std::string_view content, std::string_view lastAccepted,
    long selectionStart, long selectionEnd, int maxWidth)
{
    // A limit of zero or less turns the limiter off.
    if (maxWidth <= 0 || displayWidth(content) <= maxWidth) {
        return std::nullopt;
    }
    // With a limit of 4, typing into a text of width 4 restores that text. From width 3, a
    // two-column character makes 5 and goes to the cut below instead.
    if (selectionStart == selectionEnd && displayWidth(lastAccepted) >= maxWidth) {
        return WidthFix { std::string(lastAccepted), selectionStart, selectionEnd };
    }
    return WidthFix { cutToWidth(content, maxWidth), selectionEnd, selectionEnd };
}

bool keepsCodePoint(char32_t codePoint)
{
    // Code points from 0x10000 up fail this test and no kept range reaches them, so they are
    // dropped. 0x2605 lies in a dropped range but passes through the second table.
    if (codePoint < 0x10000
        && !inside(droppedRanges.data(), droppedRanges.data() + droppedRanges.size(), codePoint)) {
        return true;
    }
    return inside(keptSymbols.data(), keptSymbols.data() + keptSymbols.size(), codePoint);
}

std::string removeSymbols(std::string_view utf8)
{
    std::string kept;
    kept.reserve(utf8.size());
    zek::util::forEachCodePoint(utf8, [&](uint32_t codePoint) {
        if (keepsCodePoint(codePoint)) {
            kept += zek::util::encodeUtf8(codePoint);
        }
    });
    return kept;
}

} // namespace kren::platform::wx
