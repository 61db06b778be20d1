#include "engine/render/GlLog.h"

#include <ctime>
#include <cstdio>
#include <string>

namespace zek::render {

void logGlFailure(std::string_view what, std::string_view detail)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    }
    // One write per line so lines from several threads do not interleave.
    std::string line = std::string(stamp) + " render: " + std::string(what);
    if (!detail.empty()) {
        line += ": ";
        line += detail;
    }
    if (line.back() != '\n') {
        line += '\n';
    }
    std::fputs(line.c_str(), stderr);
}

} // namespace zek::render
