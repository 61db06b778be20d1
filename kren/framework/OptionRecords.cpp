// The stored texts of the settings store's two record lists: base64 of a
// compact JSON document whose object members are in ascending name order
// (nlohmann-json's objects keep them so).
//
// A document of the wrong shape loses only the records it cannot read: a
// record that lacks a member or holds a value of another kind is skipped,
// the others load.

#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/framework/Option.h"
#include "kren/server/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <limits>

namespace kren::framework {
namespace {

using Json = nlohmann::json;

// Longest decimal text of a record's points that is read; real points are a
// few digits, and a longer text would only cost conversion time.
constexpr std::size_t kMaxPointDigits = 64;

std::string encodeDocument(const Json& document)
{
    // Invalid UTF-8 in a text (a game id from outside) is replaced rather
    // than thrown out of the save.
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    return server::base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The decoded document; nothing for an empty text, and nothing with the two
// lines of the parse error on standard error for text that is not JSON.
std::optional<Json> decodeDocument(std::string_view stored, const char* who)
{
    const std::vector<std::uint8_t> decoded = server::base64Decode(stored);
    if (decoded.empty())
        return std::nullopt;
    Json document = Json::parse(decoded.begin(), decoded.end(), nullptr, false);
    if (document.is_discarded()) {
        std::cerr << who << ": parse error:\n" << stored << '\n';
        return std::nullopt;
    }
    return document;
}

// A number member as an integer in [low, high]: fractions are cut toward
// zero, true and false count as 1 and 0. Nothing when the member is missing,
// of another kind or out of range.
std::optional<long long> readInteger(const Json& object, const char* name, long long low, long long high)
{
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    const Json& value = *found;
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(high))
            return std::nullopt;
        return static_cast<long long>(number);
    }
    long long number = 0;
    if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double real = std::trunc(value.get<double>());
        // Only a real inside the 64-bit range may be cast; the field's own
        // range is tested below.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        if (!(real >= -kTwoTo63 && real < kTwoTo63))
            return std::nullopt;
        number = static_cast<long long>(real);
    } else {
        return std::nullopt;
    }
    if (number < low || number > high)
        return std::nullopt;
    return number;
}

std::optional<std::string> readText(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// An optional sign and then decimal digits only.
bool isDecimalText(std::string_view text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    if (text.empty() || text.size() > kMaxPointDigits)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::shared_ptr<client::BattleRecord> readBattleRecord(const Json& element)
{
    if (!element.is_object())
        return nullptr;
    constexpr long long kU32 = std::numeric_limits<std::uint32_t>::max();
    constexpr long long kI64Low = std::numeric_limits<std::int64_t>::min();
    constexpr long long kI64High = std::numeric_limits<std::int64_t>::max();
    const auto gameId = readText(element, "gameId");
    const auto area = readInteger(element, "area", 0, kU32);
    const auto startTime = readInteger(element, "startTime", kI64Low, kI64High);
    const auto endTime = readInteger(element, "endTime", kI64Low, kI64High);
    const auto playerNum = readInteger(element, "playerNum", 0, kU32);
    const auto rank = readInteger(element, "rank", 0, kU32);
    const auto point = readText(element, "point");
    if (!gameId || !area || !startTime || !endTime || !playerNum || !rank || !point || !isDecimalText(*point))
        return nullptr;
    auto record = std::make_shared<client::BattleRecord>();
    record->gameId = *gameId;
    record->area = static_cast<std::uint32_t>(*area);
    record->startTime = *startTime;
    record->endTime = *endTime;
    record->playerNum = static_cast<std::uint32_t>(*playerNum);
    record->rank = static_cast<std::uint32_t>(*rank);
    record->point = tov::Bignum(*point);
    return record;
}

// The array member of the document's root object, or nothing.
const Json* recordArray(const Json& document, const char* name)
{
    if (!document.is_object())
        return nullptr;
    const auto found = document.find(name);
    if (found == document.end() || !found->is_array())
        return nullptr;
    return &*found;
}

} // namespace

std::string Option::serializeBattleRecords() const
{
    Json list = Json::array();
    for (const auto& record : battleRecords()) {
        list.push_back(Json {
            { "area", record->area },
            { "endTime", record->endTime },
            { "gameId", record->gameId },
            { "playerNum", record->playerNum },
            { "point", record->point.toString() },
            { "rank", record->rank },
            { "startTime", record->startTime },
        });
    }
    return encodeDocument(Json { { "battle", std::move(list) } });
}

void Option::deserializeBattleRecords(std::string_view stored)
{
    std::vector<std::shared_ptr<client::BattleRecord>> records;
    if (const auto document = decodeDocument(stored, "deserializeBattleRecords")) {
        if (const Json* list = recordArray(*document, "battle")) {
            for (const Json& element : *list) {
                if (auto record = readBattleRecord(element))
                    records.push_back(std::move(record));
            }
        }
    }
    std::lock_guard lock(m_mutex);
    m_battleRecords = std::move(records);
}

std::string Option::serializeGuideRecordSet() const
{
    Json list = Json::array();
    for (const auto& [id, record] : guideRecords())
        list.push_back(Json { { "count", record->count }, { "id", record->id } });
    return encodeDocument(Json { { "guide", std::move(list) } });
}

void Option::deserializeGuideRecordSet(std::string_view stored)
{
    std::map<int, std::shared_ptr<const client::GuideRecord>> records;
    if (const auto document = decodeDocument(stored, "deserializeGuideRecordSet")) {
        if (const Json* list = recordArray(*document, "guide")) {
            constexpr long long kLow = std::numeric_limits<int>::min();
            constexpr long long kHigh = std::numeric_limits<int>::max();
            for (const Json& element : *list) {
                if (!element.is_object())
                    continue;
                const auto id = readInteger(element, "id", kLow, kHigh);
                const auto count = readInteger(element, "count", kLow, kHigh);
                if (!id || !count)
                    continue;
                // The first record of an id stays.
                records.try_emplace(static_cast<int>(*id),
                    std::make_shared<const client::GuideRecord>(
                        client::GuideRecord { static_cast<int>(*id), static_cast<int>(*count) }));
            }
        }
    }
    std::lock_guard lock(m_mutex);
    m_guideRecords = std::move(records);
}

} // namespace kren::framework
