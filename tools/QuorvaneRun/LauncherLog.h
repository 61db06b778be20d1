#pragma once

// The launcher's log: one line on standard error behind a local time stamp
// ("%F %T"). The debugger's failures go here, as they went to the debugger
// output before; the user never sees them.

#include <string>

namespace launcher {

void logLine(const std::string& text);

// strerror's text for an errno value.
std::string errorText(int error);

} // namespace launcher
