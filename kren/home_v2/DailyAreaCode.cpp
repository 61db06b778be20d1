/*
 * Builds and checks the code that opens a restricted home area. A caller turns a clock time into a
 * LocalDate, takes one DailyCodeTexts and passes both to isDailyCodeAccepted, which rebuilds the
 * code through dailyKey and compares it. A missing text, a date out of range and a failed digest
 * each come back as nullopt, and the check treats that as a refusal.
 */
#include "kren/home_v2/DailyAreaCode.h"

#include "engine/crypto/Md5.h"
#include "kren/framework/Option.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kren::home_v2 {

static_assert(kDailyCodeCount == framework::Option::kDailyCodeCount);
static_assert(kDailyCodeLength == framework::Option::kDailyCodeLength);

std::optional<LocalDate> localDateOf(std::time_t seconds)
{
    std::tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    return LocalDate { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday };
}

DailyCodeTexts::DailyCodeTexts()
{
    for (std::uint32_t i = 0; i < kDailyCodeCount; ++i)
        m_texts[i] = homeAreaTable[kFirstCodeArea + i].dailyCode;
}

DailyCodeTexts DailyCodeTexts::fromOption(framework::Option& option)
{
    DailyCodeTexts texts;
    const std::vector<std::string> stored = option.areaDailyCodes();
    // All or nothing: a list of another size leaves the table texts set by the constructor, and
    // the equal size keeps the copy inside the array.
    if (stored.size() == kDailyCodeCount)
        std::copy(stored.begin(), stored.end(), texts.m_texts.begin());
    return texts;
}

std::optional<std::string_view> DailyCodeTexts::textOf(std::uint32_t area) const
{
    if (!needsDailyCode(area))
        return std::nullopt;
    // Area 7 gives index 0 and area 22 index 15. The view points into this object's strings, so it
    // must not outlive them.
    return std::string_view(m_texts[area - kFirstCodeArea]);
}

bool needsDailyCode(std::uint32_t area)
{
    return area < kHomeAreaCount && homeAreaTable[area].dailyCode != nullptr;
}

std::optional<std::string> dailyKey(std::uint32_t area, const LocalDate& date, const DailyCodeTexts& texts)
{
    const std::optional<std::string_view> text = texts.textOf(area);
    if (!text)
        return std::nullopt;
    // Four digits of the year, so that the date part is always eight digits.
    if (date.year < 1000 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1
        || date.day > 31)
        return std::nullopt;
    char digits[9];
    // Eight digits and the terminator fill the nine bytes; 5 March 2024 gives 20240305.
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.year, date.month, date.day);
    const std::string message = std::string(digits, 8) + std::string(*text);

    zek::crypto::Md5 md5;
    md5.update(message.data(), message.size());
    const auto digest = md5.finish();
    if (!digest)
        return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (const std::uint8_t byte : *digest) {
        // High half first: byte 0xa7 becomes "a7".
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0f]);
    }
    return hex;
}

bool isDailyCodeAccepted(
    std::uint32_t area, std::string_view typed, const LocalDate& date, const DailyCodeTexts& texts)
{
    const std::optional<std::string> key = dailyKey(area, date, texts);
    return key && typed == *key;
}

} // namespace kren::home_v2
