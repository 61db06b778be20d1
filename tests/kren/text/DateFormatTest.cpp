// Dates in the process's time zone, set through TZ for each case.

#include "kren/text/DateFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace kren::text;

namespace {

// Sets TZ for the test's lifetime and restores what was there.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

// 2020-05-06 00:05:03 UTC and 2020-01-15 12:00:00 UTC.
constexpr int64_t kMay = 1588723503;
constexpr int64_t kJanuary = 1579089600;

} // namespace

TEST(DateFormatTest, LocalDatesAndTheStandardOffset)
{
    struct Case {
        const char* zone;
        int64_t time;
        const char* local;
        const char* withOffset;
        int32_t bias;
    };
    const Case cases[] = {
        { "Asia/Tokyo", kMay, "2020年5月6日 9:05", "2020/5/6 9:05:03 UTC+0900", -540 },
        { "UTC", kMay, "2020年5月6日 0:05", "2020/5/6 0:05:03 UTC+0000", 0 },
        // Daylight saving moves the local time but not the offset.
        { "America/New_York", kMay, "2020年5月5日 20:05", "2020/5/5 20:05:03 UTC-0500", 300 },
        { "America/New_York", kJanuary, "2020年1月15日 7:00", "2020/1/15 7:00:00 UTC-0500", 300 },
        { "Asia/Kolkata", kJanuary, "2020年1月15日 17:30", "2020/1/15 17:30:00 UTC+0530", -330 },
        { "UTC", 0, "1970年1月1日 0:00", "1970/1/1 0:00:00 UTC+0000", 0 },
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(formatDateTime(c.time), c.local) << c.zone;
        EXPECT_EQ(formatDateTimeUtc(c.time), c.withOffset) << c.zone;
        EXPECT_EQ(timeZoneBiasMinutes(), c.bias) << c.zone;
    }
}
