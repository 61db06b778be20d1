/*
 * Formats messages in a stack buffer, so threads share no text, and writes them to standard output
 * while one atomic flag is on.
 */
#include "sound/DebugPrint.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vk::sound {

namespace {

std::atomic<bool> g_enabled { false };

void write(const char* text)
{
    // One call per message keeps lines from different threads whole.
    std::fputs(text, stdout);
    // Without the flush, a message still in stdout's buffer would be lost if the process aborted.
    std::fflush(stdout);
}

} // namespace

void setDebugLogEnabled(bool enabled)
{
    g_enabled.store(enabled);
}

bool isDebugLogEnabled()
{
    return g_enabled.load();
}

void debugPrint(const char* format, ...)
{
    // Tested before formatting, so a disabled log costs little more than an atomic load.
    if (!g_enabled.load())
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    write(buffer);
}

void debugPrintLine(const char* text)
{
    if (!g_enabled.load() || !text)
        return;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s\n", text);
    write(buffer);
}

} // namespace vk::sound
