/*
 * Times a frame between begin and end and reports it only if it was slow and free of loading. Each
 * end uses up its start, so a second end without a new begin reports nothing.
 */
#include "engine/platform/wx/SlowFrameWatch.h"

#include <cstdio>
#include <ctime>

namespace zek::platform::wx {

void SlowFrameWatch::begin(bool loading)
{
    m_start = m_clock.now();
    m_loadingAtStart = loading;
}

std::optional<int64_t> SlowFrameWatch::end(bool loading)
{
    if (!m_start) {
        return std::nullopt;
    }
    const int64_t elapsed = m_clock.now() - *m_start;
    const bool loaded = !m_loadingAtStart && !loading;
    m_start.reset();
    // Exactly 100 ms is not slow; the frame must exceed it.
    if (!loaded || elapsed <= thresholdNanoseconds) {
        return std::nullopt;
    }
    return elapsed;
}

void logSlowFrame(int64_t nanoseconds)
{
    // Zero-filled, so the line prints with an empty stamp if the local time cannot be had.
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    }
    std::fprintf(stderr, "%s WARN | frame took %lld ms after loading (more than %lld ms)\n", stamp,
        static_cast<long long>(nanoseconds / 1'000'000),
        static_cast<long long>(SlowFrameWatch::thresholdNanoseconds / 1'000'000));
}

} // namespace zek::platform::wx
