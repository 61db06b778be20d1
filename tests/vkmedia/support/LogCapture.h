#pragma once

// Turns the library's debug log on and captures what it writes to standard
// output until text() is called.

#include "sound/DebugPrint.h"

#include <gtest/gtest.h>

#include <string>

namespace vktest {

class LogCapture {
public:
    LogCapture()
    {
        vk::sound::setDebugLogEnabled(true);
        testing::internal::CaptureStdout();
    }
    ~LogCapture()
    {
        if (!m_done)
            text();
    }
    std::string text()
    {
        m_done = true;
        vk::sound::setDebugLogEnabled(false);
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_done = false;
};

inline int countOf(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace vktest
