#pragma once

// The sound engine's one log routine: printf-style text, at most 1023
// characters, written to standard output only while the debug flag is on.
// (Windows also sent it to the debugger output, which Linux does not have.)

namespace vk::sound {

void setDebugLogEnabled(bool enabled);
bool isDebugLogEnabled();

void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text followed by "\n" the same way.
void debugPrintLine(const char* text);

} // namespace vk::sound
