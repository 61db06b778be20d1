/*
 * Writes levelled log lines to one stream, with the threshold, the stream pointer and the line
 * output all under one mutex. One thread may change the threshold or the stream while another
 * writes; the change then applies from the next line.
 */
#include "tov/Logger.h"

#include "tov/FormatTime.h"

#include <array>
#include <iostream>
#include <string>

namespace tov {

namespace {

constexpr std::array<std::string_view, 7> kLevelNames
    = { "DEBUG", "INFO", "TOV", "EX", "WARN", "ERROR", "FATAL" };

} // namespace

Logger::Logger(std::int32_t threshold, std::ostream* output)
    : m_threshold(threshold)
    , m_output(output)
{
}

std::int32_t Logger::threshold() const
{
    std::lock_guard lock(m_mutex);
    return m_threshold;
}

void Logger::setThreshold(std::int32_t level)
{
    std::lock_guard lock(m_mutex);
    m_threshold = level;
}

void Logger::setOutput(std::ostream* output)
{
    std::lock_guard lock(m_mutex);
    m_output = output;
}

std::string_view Logger::levelName(std::int32_t level)
{
    // Level 7 or -1 gets an empty name here; write still prints such a line if it reaches the
    // threshold.
    if (level < 0 || static_cast<std::size_t>(level) >= kLevelNames.size()) {
        return {};
    }
    return kLevelNames[static_cast<std::size_t>(level)];
}

void Logger::write(std::int32_t level, std::string_view text)
{
    std::lock_guard lock(m_mutex);
    if (level < m_threshold) {
        return;
    }
    std::ostream& out = m_output != nullptr ? *m_output : std::cerr;
    out << formatTime("%F %T") << ' ' << levelName(level) << " | " << text << std::endl;
}

} // namespace tov
