/*
 * Builds an error's short code text from its kind, code and detail.
 */
#include "kren/server/ErrorInfo.h"

#include <cstdio>

namespace kren::server {

std::string ErrorInfo::codeText() const
{
    // The check also bounds the index into kLetters.
    if (!isValid())
        return {};
    static constexpr char kLetters[] = "FUNCR";
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%c%d%02d", kLetters[kind], code, detail);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

} // namespace kren::server
