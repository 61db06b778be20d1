#pragma once
// Dates as the game shows them and as it fills them into web forms, in the
// process's local time zone (TZ).

#include <cstdint>
#include <string>

namespace kren::text {

// Seconds since 1970 as local "2020年5月6日 9:05": the minute with two digits,
// nothing else padded.
std::string formatDateTime(int64_t time);
// Seconds since 1970 as local "2020/5/6 9:05:03 UTC+0900". The offset is the
// zone's standard offset; daylight saving is not applied to it.
std::string formatDateTimeUtc(int64_t time);
// Minutes of UTC minus local standard time (-540 in Japan), as the offset
// above uses it.
int32_t timeZoneBiasMinutes();

} // namespace kren::text
