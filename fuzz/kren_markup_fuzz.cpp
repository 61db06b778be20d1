// The markup scanners and string functions over any bytes: each split puts
// the text back together, escaping round-trips, and no input takes more than
// linear time or any stack.

#include "kren/text/Markup.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkSplits(std::string_view text)
{
    if (const auto tag = kren::text::splitAtTag(text)) {
        check(
            std::string(tag->before) + "<" + std::string(tag->inner) + ">" + std::string(tag->rest) == text);
        check(tag->before.find('<') == std::string_view::npos
            || tag->inner.find('>') == std::string_view::npos);
        check(tag->inner.find('>') == std::string_view::npos);
    } else {
        const size_t open = text.find('<');
        check(open == std::string_view::npos || text.find('>', open) == std::string_view::npos);
    }
    if (const auto entity = kren::text::splitAtEntity(text)) {
        check(std::string(entity->before) + "&" + std::string(entity->inner) + ";" + std::string(entity->rest)
            == text);
        check(entity->before.find('&') == std::string_view::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkSplits(text);

    check(kren::text::htmlUnescape(kren::text::htmlEscape(text)) == text);
    const std::string unescaped = kren::text::htmlUnescape(text);
    check(unescaped.size() <= text.size());

    const std::string breaks = kren::text::lineBreaksToBr(text);
    check(breaks.find('\n') == std::string::npos);
    check(kren::text::countLines(breaks) >= 1);
    (void)kren::text::brToLineBreaks(text);
    (void)kren::text::urlHost(text);

    // The first bytes up to a NUL are the parameters, split at "|"; the rest is the text.
    const size_t split = text.find('\0');
    if (split != std::string_view::npos) {
        std::vector<std::string> parameters;
        std::string_view list = text.substr(0, split);
        for (size_t bar = list.find('|'); bar != std::string_view::npos; bar = list.find('|')) {
            parameters.emplace_back(list.substr(0, bar));
            list.remove_prefix(bar + 1);
        }
        parameters.emplace_back(list);
        const std::string_view body = text.substr(split + 1);
        const std::string filled = kren::text::formatPlaceholders(body, parameters);
        // Each placeholder takes at least three bytes and inserts one parameter.
        size_t longest = 0;
        for (const std::string& parameter : parameters) {
            longest = std::max(longest, parameter.size());
        }
        check(filled.size() <= body.size() + (body.size() / 3 + 1) * longest);
        if (!parameters.empty()) {
            (void)kren::text::replacePlaceholder(body, 1, parameters.front());
        }
    }
    return 0;
}
