#pragma once

// The local time as text, for the time stamps that begin log lines.

#include <string>

namespace tov {

// The current local time through strftime (at most 255 characters).
std::string formatTime(const char* format);

} // namespace tov
