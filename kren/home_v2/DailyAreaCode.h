#pragma once

// The daily area code: areas 7 to 22 ask for a code before they can be
// entered, and the code of an area is the MD5 of the local date (eight
// digits, yyyymmdd) followed by the area's daily-code text, as 32 lower-case
// hex digits. So it changes at local midnight, and each area has its own.
//
// The texts are shared with the service that hands the codes out, so they
// are a setting: DailyCodeTexts::fromOption takes the AREA_DAILY_CODES texts
// when the settings store holds good ones, else the built-in texts of the
// home-area table. The home screen makes its texts once, from the context's
// settings store, when it is made. The texts are never logged or shown.
//
// Pure functions but for localDateOf, which reads the process's time zone.

#include "kren/home_v2/AreaTable.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kren::framework {
class Option;
}

namespace kren::home_v2 {

struct LocalDate {
    int year; // four digits
    int month; // 1 to 12
    int day; // 1 to 31
    friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

// The local calendar date of a time in seconds since 1970 (the caller's
// clock); none when the system cannot convert it.
std::optional<LocalDate> localDateOf(std::time_t seconds);

// The texts of areas 7 to 22 in force, index 0 for area 7.
class DailyCodeTexts {
public:
    // The home-area table's own texts.
    DailyCodeTexts();
    // The store's AREA_DAILY_CODES when it holds good ones, else the table's.
    static DailyCodeTexts fromOption(framework::Option& option);

    // The area's text; none for an area that asks for no code.
    std::optional<std::string_view> textOf(std::uint32_t area) const;

private:
    std::array<std::string, kDailyCodeCount> m_texts;
};

// Whether the area asks for a daily code before it is entered.
bool needsDailyCode(std::uint32_t area);

// The area's code on that date; none for an area of 30 or more, an area
// without a daily-code text, or a date that is not eight digits.
std::optional<std::string> dailyKey(std::uint32_t area, const LocalDate& date, const DailyCodeTexts& texts);

// The typed text against the area's code: exact and case-sensitive; an area
// without a code refuses every text.
bool isDailyCodeAccepted(
    std::uint32_t area, std::string_view typed, const LocalDate& date, const DailyCodeTexts& texts);

} // namespace kren::home_v2
