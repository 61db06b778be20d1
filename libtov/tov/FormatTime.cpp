/*
 * Formats the current local time by a strftime pattern; a result too long for the 256-byte buffer
 * comes back empty.
 */
#include "tov/FormatTime.h"

#include <ctime>

namespace tov {

std::string formatTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[256];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

} // namespace tov
