#pragma once

// An optional line logger: each line carries the local time, a level name and
// the text. Lines below the threshold are dropped; a mutex keeps lines from
// different threads whole. Writes to standard error unless given a stream.

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string_view>

namespace tov {

class Logger {
public:
    enum Level : std::int32_t {
        kDebug = 0,
        kInfo,
        kTov,
        kEx,
        kWarn,
        kError,
        kFatal,
    };

    // `output` is not owned and must outlive the logger; none means standard error.
    explicit Logger(std::int32_t threshold = kDebug, std::ostream* output = nullptr);

    std::int32_t threshold() const;
    void setThreshold(std::int32_t level);
    void setOutput(std::ostream* output);

    // "%F %T", the level name, " | ", the text and a line end, flushed.
    void write(std::int32_t level, std::string_view text);

    // "DEBUG" to "FATAL"; a level outside the table has no name (empty).
    static std::string_view levelName(std::int32_t level);

private:
    std::int32_t m_threshold;
    std::ostream* m_output;
    mutable std::mutex m_mutex; // guards the fields and serialises lines
};

} // namespace tov
