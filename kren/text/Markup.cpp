#include "kren/text/Markup.h"

#include <charconv>

namespace kren::text {

namespace {

constexpr std::string_view kBr = "<br>";

std::optional<MarkupSplit> splitBetween(std::string_view text, char open, char close)
{
    // The first opening character that a closing one follows: when the first
    // has none after it, no later one has either.
    const size_t start = text.find(open);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t end = text.find(close, start + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return MarkupSplit { text.substr(0, start), text.substr(start + 1, end - start - 1),
        text.substr(end + 1) };
}

// Every occurrence of `from`, left to right, without overlaps.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, at)) {
        out.append(text.substr(at, found - at));
        out.append(to);
        at = found + from.size();
    }
    out.append(text.substr(at));
    return out;
}

// The parameter number of a "{n}" at `at` written as the decimal text of a
// positive int (no sign, no leading zero), and the length of the whole
// placeholder; none for anything else.
std::optional<std::pair<int, size_t>> placeholderAt(std::string_view text, size_t at)
{
    if (text[at] != '{' || at + 2 >= text.size() || text[at + 1] < '1' || text[at + 1] > '9') {
        return std::nullopt;
    }
    const size_t close = text.find('}', at + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    int n = 0;
    const char* first = text.data() + at + 1;
    const char* last = text.data() + close;
    const auto [end, error] = std::from_chars(first, last, n);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return std::pair { n, close - at + 1 };
}

} // namespace

std::optional<MarkupSplit> splitAtTag(std::string_view text)
{
    return splitBetween(text, '<', '>');
}

std::optional<MarkupSplit> splitAtEntity(std::string_view text)
{
    return splitBetween(text, '&', ';');
}

std::string formatPlaceholders(std::string_view text, const std::vector<std::string>& parameters)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(text.substr(at, open - at));
        const auto placeholder = placeholderAt(text, open);
        if (placeholder && static_cast<size_t>(placeholder->first) <= parameters.size()) {
            out.append(parameters[static_cast<size_t>(placeholder->first) - 1]);
            at = open + placeholder->second;
        } else {
            out.push_back('{');
            at = open + 1;
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string replacePlaceholder(std::string_view text, int n, std::string_view value)
{
    return replaceAll(text, "{" + std::to_string(n) + "}", value);
}

bool replaceFirstWithBr(std::string& text, std::string_view marker)
{
    if (marker.empty()) {
        return false;
    }
    const size_t found = text.find(marker);
    if (found == std::string::npos) {
        return false;
    }
    text.replace(found, marker.size(), kBr);
    return true;
}

std::string lineBreaksToBr(std::string_view text)
{
    // "<br>" holds neither a backslash, an "n" nor a newline, so no
    // replacement can make a new match of any of the three: three passes give
    // what replacing the first match again and again until none is left gives.
    const std::string doubled = replaceAll(text, "\\\\n", kBr);
    const std::string single = replaceAll(doubled, "\\n", kBr);
    return replaceAll(single, "\n", kBr);
}

std::string brToLineBreaks(std::string_view text)
{
    return replaceAll(text, kBr, "\n");
}

int countLines(std::string_view text)
{
    int lines = 1;
    for (size_t found = text.find(kBr); found != std::string_view::npos; found = text.find(kBr, found + 1)) {
        ++lines;
    }
    return lines;
}

std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string htmlUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::string_view remaining = text;
    while (const auto split = splitAtEntity(remaining)) {
        out.append(split->before);
        if (split->inner == "lt") {
            out.push_back('<');
        } else if (split->inner == "gt") {
            out.push_back('>');
        } else if (split->inner == "amp") {
            out.push_back('&');
        }
        remaining = split->rest;
    }
    out.append(remaining);
    return out;
}

std::string urlHost(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    return std::string(url.substr(0, url.find('/')));
}

} // namespace kren::text
