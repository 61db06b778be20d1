/*
 * Splits small text files into lines, keys and values. The parsing works on views into the
 * caller's text, and factField() and osReleaseValue() copy their answer into a string, so a caller
 * may pass a temporary. Both go through factLines() and stop at the first line that matches.
 */
#include "kren/platform/linux/store/FactText.h"

namespace kren::platform::gnulinux {

std::string_view trimFactText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> factLines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further line feed, end is npos and substr takes the rest. "a\n\nb" gives "a",
        // "" and "b".
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

std::pair<std::string, std::string> factKeyValue(std::string_view line)
{
    // Only the first colon splits, so "name : a:b" gives the value "a:b".
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    return { std::string(trimFactText(line.substr(0, colon))),
        std::string(trimFactText(line.substr(colon + 1))) };
}

std::string factField(std::string_view text, std::string_view name)
{
    for (std::string_view line : factLines(text)) {
        auto [key, value] = factKeyValue(line);
        if (!key.empty() && key == name)
            return value;
    }
    return {};
}

std::string osReleaseValue(std::string_view text, std::string_view key)
{
    for (std::string_view line : factLines(text)) {
        line = trimFactText(line);
        // The length test comes first because it keeps line[key.size()] in range. Asking for "="
        // right after the key stops VERSION from matching a VERSION_ID line.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            continue;
        std::string_view value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front()) {
            const char quote = value.front();
            value = value.substr(1, value.size() - 2);
            std::string unquoted;
            for (std::size_t i = 0; i < value.size(); ++i) {
                // Inside double quotes a\"b becomes a"b. A backslash with nothing after it is
                // kept, as are backslashes inside single quotes.
                if (quote == '"' && value[i] == '\\' && i + 1 < value.size())
                    ++i;
                unquoted += value[i];
            }
            return unquoted;
        }
        return std::string(value);
    }
    return {};
}

} // namespace kren::platform::gnulinux
