/*
 * Replaces variables in one working copy of the text, with `at` marking where the next search
 * begins.
 */
#include "kren/framework/TextVariables.h"

namespace kren::framework {

std::string expandTextVariables(std::string_view text, const TextVariableLookup& lookup)
{
    std::string out(text);
    size_t at = 0;
    while (at < out.size()) {
        const size_t open = out.find('{', at);
        if (open == std::string::npos) {
            break;
        }
        const size_t close = out.find('}', open + 1);
        if (close == std::string::npos) {
            at = open + 1;
            continue;
        }
        const std::string value
            = lookup ? lookup(std::string_view(out).substr(open + 1, close - open - 1)) : "";
        if (value.empty()) {
            at = close + 1;
            continue;
        }
        out.replace(open, close - open + 1, value);
        // Resuming behind the value leaves braces inside it unexpanded, so the loop still ends
        // when a value contains its own variable.
        at = open + value.size();
    }
    return out;
}

} // namespace kren::framework
