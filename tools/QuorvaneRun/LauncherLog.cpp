#include "LauncherLog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace launcher {

void logLine(const std::string& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%F %T", &local);
    std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
}

std::string errorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace launcher
