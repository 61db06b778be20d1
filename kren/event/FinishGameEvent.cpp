/*
 * Turns the text arguments of a finished table into records keyed by player id, parsing each field
 * leniently so that one bad number does not drop its record.
 */
#include "kren/event/FinishGameEvent.h"

#include <charconv>

namespace kren::event {

namespace {

template<typename T> T readNumber(const std::string& text)
{
    T value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars accepts no leading plus sign, so "+300" would otherwise read as 0.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    // Out-of-range text also gives 0, but trailing characters are ignored: "12x" reads as 12.
    if (std::from_chars(begin, end, value).ec != std::errc()) {
        return 0;
    }
    return value;
}

} // namespace

FinishGameEvent::Results FinishGameEvent::readResults(const std::vector<std::string>& arguments)
{
    Results results;
    constexpr size_t groupSize = 5;
    // With 11 arguments groups start at 1 and 6; with 10 only the one at 1 fits.
    for (size_t at = 1; at + groupSize <= arguments.size(); at += groupSize) {
        Result result;
        result.playerId = readNumber<uint32_t>(arguments[at]);
        for (size_t i = 0; i < result.values.size(); ++i) {
            result.values[i] = readNumber<int32_t>(arguments[at + 1 + i]);
        }
        results.emplace(result.playerId, result);
    }
    return results;
}

} // namespace kren::event
