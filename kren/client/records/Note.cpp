#include "kren/client/records/Note.h"

#include "kren/client/session/Client.h"

#include <algorithm>

namespace kren::client {

namespace {

// The text holds a decimal integer other than 0 (leading blanks and a sign allowed, anything after the
// digits ignored); text without digits counts as 0.
bool isNonZeroDecimal(const std::string& text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && (*begin == '+' || *begin == '-'))
        ++begin;
    // A number beyond 64 bits is still not 0.
    const char* digits = begin;
    while (digits != end && *digits >= '0' && *digits <= '9') {
        if (*digits != '0')
            return true;
        ++digits;
    }
    return false;
}

uint32_t noteFlags(int64_t reference, int64_t date, int32_t priority, const std::string& brief,
    const std::string& gameId, const std::string& param)
{
    uint32_t flags = date > reference ? Note::kUnread : 0;
    switch (priority) {
    case 300:
        if (!gameId.empty())
            flags |= Note::kGameAction;
        break;
    case 100:
        // The table-fee notices name a game but offer no action.
        if (brief.find("場代") == std::string::npos && !gameId.empty())
            flags |= Note::kGameAction;
        break;
    case 500:
        if (parseId(param).value_or(0) != 0)
            flags |= Note::kPlayerAction;
        break;
    case 850:
        if (isNonZeroDecimal(param))
            flags |= Note::kParamAction;
        break;
    default:
        break;
    }
    return flags;
}

} // namespace

Note::Note(int64_t reference, int64_t date, int32_t priority, std::string brief, std::string detail,
    std::string content, std::string gameId, std::string param)
    : date(date)
    , priority(priority)
    , brief(std::move(brief))
    , detail(std::move(detail))
    , content(std::move(content))
    , gameId(std::move(gameId))
    , param(std::move(param))
    , flags(noteFlags(reference, date, priority, this->brief, this->gameId, this->param))
{
}

int64_t Notebook::getLatestDate() const
{
    int64_t latest = 0;
    for (const auto& note : *this) {
        if (note)
            latest = std::max(latest, note->date);
    }
    return latest;
}

} // namespace kren::client
