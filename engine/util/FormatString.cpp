/*
 * Formats printf-style text by retrying with a larger buffer until it fits; formatString only
 * starts the argument list and leaves the work to formatStringV.
 */
#include "engine/util/FormatString.h"

#include <cstdio>
#include <vector>

namespace zek::util {

std::string formatString(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string result = formatStringV(format, arguments);
    va_end(arguments);
    return result;
}

std::string formatStringV(const char* format, std::va_list arguments)
{
    if (format == nullptr)
        return {};
    // Most texts fit the first buffer; a longer one doubles it until it fits.
    std::vector<char> buffer(1024, '\0');
    for (;;) {
        std::va_list attempt;
        // vsnprintf uses up the list it reads, so each attempt needs a fresh copy.
        va_copy(attempt, arguments);
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (length < 0)
            return {};
        // The length leaves out the terminating null: 1024 characters do not fit 1024 bytes, and
        // the buffer grows to 2048.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        std::size_t size = buffer.size();
        while (size <= static_cast<std::size_t>(length))
            size *= 2;
        buffer.assign(size, '\0');
    }
}

} // namespace zek::util
