#include "kren/text/DateFormat.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace kren::text {

namespace {

// tzset writes the globals it sets; one writer at a time. localtime_r need not
// read TZ again, so every conversion reads it first.
std::mutex& zoneMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Local broken-down time; all 0 (1900-01-00) for a time the C library cannot convert.
std::tm localTime(int64_t time)
{
    std::lock_guard lock(zoneMutex());
    tzset();
    std::tm local {};
    const std::time_t t = static_cast<std::time_t>(time);
    if (localtime_r(&t, &local) == nullptr) {
        local = std::tm {};
    }
    return local;
}

} // namespace

int32_t timeZoneBiasMinutes()
{
    std::lock_guard lock(zoneMutex());
    tzset();
    // `timezone`: seconds west of UTC in standard time.
    return static_cast<int32_t>(::timezone / 60);
}

std::string formatDateTime(int64_t time)
{
    const std::tm local = localTime(time);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%lld年%d月%d日 %d:%02d",
        static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
        local.tm_min);
    return buffer;
}

std::string formatDateTimeUtc(int64_t time)
{
    const int32_t bias = timeZoneBiasMinutes();
    const std::tm local = localTime(time);
    const int32_t magnitude = bias < 0 ? -bias : bias;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%lld/%d/%d %d:%02d:%02d UTC%c%02d%02d",
        static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
        local.tm_min, local.tm_sec, bias < 1 ? '+' : '-', magnitude / 60, magnitude % 60);
    return buffer;
}

} // namespace kren::text
