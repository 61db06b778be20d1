#pragma once

// printf-style formatting into a std::string of any length.

#include <cstdarg>
#include <string>

namespace zek::util {

// Formats with the C runtime's snprintf rules. A formatting error gives the
// empty text.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for an argument list the caller has started.
std::string formatStringV(const char* format, std::va_list arguments);

} // namespace zek::util
