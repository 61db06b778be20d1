/*
 * Turns achievement definitions and a player's records into screen text, and keeps both behind
 * mutexes. The condition type picks goal, start value and unit; formatValue then renders the raw
 * string, and getProgressText falls back on the start value for most types when progress is empty.
 * Replies enter the store through setMasters and mergeRecords; merging swaps in a new record
 * object with the old marks and master, so a pointer taken earlier stays readable. nextUnmarked
 * picks the next record to show, and marking takes a record out of that choice.
 */
#include "kren/client/records/AchievementModel.h"

#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/text/LargeNumber.h"
#include "tov/bignum.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

namespace kren::client {

namespace {

// formatValue and getProgressText branch on these two constants, while the switches below spell
// the same numbers out, so both places must change together.
constexpr int32_t kMoneyType = 600;
constexpr int32_t kLevelType = 700;

// The whole text as a decimal 32-bit number (one leading minus allowed); none for anything else, so a
// value that names no number names no level.
std::optional<int32_t> strictDecimal(const std::string& text)
{
    int32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so the end check is what refuses
    // "12x"; "2147483648" sets a range error, and a leading space or plus sign is an error too.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A null master, a value that is no number and a number without a level all end in an empty
// string.
std::string levelName(const PlayerLevelMaster* levels, const std::string& value)
{
    const std::optional<int32_t> number = strictDecimal(value);
    if (levels == nullptr || !number)
        return {};
    const std::shared_ptr<const PlayerLevel> level = levels->find(*number);
    return level ? level->name : std::string();
}

const PlayerLevelMaster* levelsOf(const framework::Context& context)
{
    // The cast gives null when the context has no client or one of another class; levelName then
    // answers with an empty string.
    const auto* client = dynamic_cast<const Client*>(context.getClient().get());
    return client ? client->getPlayerLevelMaster() : nullptr;
}

} // namespace

// --- Achievement

Achievement::Achievement(int32_t id, std::string name, std::string description, int32_t grade, int32_t icon,
    int32_t order, bool secret, bool repeatable, int32_t type, std::string param1, std::string param2,
    std::string param3, int32_t reward)
    : id(id)
    , name(std::move(name))
    , description(std::move(description))
    , grade(grade)
    , icon(icon)
    , order(order)
    , type(type)
    , param1(std::move(param1))
    , param2(std::move(param2))
    , param3(std::move(param3))
    , reward(reward)
    , flags((secret ? kSecret : 0u) | (repeatable ? kRepeatable : 0u))
{
}

// Gives the raw goal, which getGoalText sends through formatValue. Types 200 and 210 take it from
// param2, the known types from 400 up from param1, and the others have a fixed goal.
std::string Achievement::getGoalValue() const
{
    switch (type) {
    case 100:
    case 110:
    case 300:
        return "1";
    case 200:
    case 210:
        return param2;
    case 310:
        return "8";
    case 400:
    case 410:
    case 500:
    case 510:
    case 600:
    case 700:
        return param1;
    default:
        return {};
    }
}

// Type 700 starts at "1", which formatValue turns into the name of level 1; the other known types
// count from "0".
std::string Achievement::getStartValue() const
{
    switch (type) {
    case 100:
    case 110:
    case 200:
    case 210:
    case 300:
    case 310:
    case 400:
    case 410:
    case 500:
    case 510:
    case 600:
        return "0";
    case 700:
        return "1";
    default:
        return {};
    }
}

// Type 700 ends in the default branch and has no unit, as its value is shown as a level name.
std::string Achievement::getUnitSuffix() const
{
    switch (type) {
    case 100:
    case 110:
    case 200:
    case 210:
    case 300:
    case 400:
    case 410:
        return "<回>";
    case 310:
        return "<ピース>";
    case 500:
    case 510:
        return "<日>";
    case 600:
        return "<G>";
    default:
        return {};
    }
}

std::string Achievement::formatValue(const framework::Context& context, const std::string& value) const
{
    // The client is looked up for type 700 alone; other types pass null, which the overload below
    // does not use for them.
    return formatValue(type == kLevelType ? levelsOf(context) : nullptr, value);
}

std::string Achievement::formatValue(const PlayerLevelMaster* levels, const std::string& value) const
{
    if (type == kMoneyType)
        return text::formatLargeNumber(tov::Bignum(value));
    if (type == kLevelType)
        return levelName(levels, value);
    return value;
}

std::string Achievement::getGoalText(const framework::Context& context) const
{
    return formatValue(context, getGoalValue());
}

std::string Achievement::getStartText(const framework::Context& context) const
{
    return formatValue(context, getStartValue());
}

// --- AchievementSet

void AchievementSet::add(std::shared_ptr<const Achievement> achievement)
{
    // std::move is only a cast here, so achievement->id can still be read for the key in the same
    // call.
    if (achievement)
        m_achievements.try_emplace(achievement->id, std::move(achievement));
}

std::shared_ptr<const Achievement> AchievementSet::find(int32_t id) const
{
    const auto found = m_achievements.find(id);
    return found == m_achievements.end() ? nullptr : found->second;
}

std::shared_ptr<AchievementList> AchievementSet::toSortedList() const
{
    auto list = std::make_shared<AchievementList>();
    list->reserve(m_achievements.size());
    for (const auto& [id, achievement] : m_achievements) {
        list->push_back(achievement);
    }
    // Ids are unique in the map, so order and id together leave no ties: order 5 with id 9 comes
    // before order 5 with id 12.
    std::stable_sort(list->begin(), list->end(),
        [](const auto& a, const auto& b) { return std::tie(a->order, a->id) < std::tie(b->order, b->id); });
    return list;
}

// --- AchievementRecord

AchievementRecord::AchievementRecord(int32_t id, int64_t activeDate, int32_t count, std::string progress,
    int64_t initDate, std::string initGameId, int32_t initSerial, int64_t date, std::string gameid,
    int32_t serial)
    : id(id)
    , activeDate(activeDate)
    , count(count)
    , progress(std::move(progress))
    , initDate(initDate)
    , initGameId(std::move(initGameId))
    , initSerial(initSerial)
    , date(date)
    , gameid(std::move(gameid))
    , serial(serial)
{
}

// The atomic or/and touches this one bit, so other bits changed at the same moment are not lost.
void AchievementRecord::setMarked(bool marked)
{
    if (marked)
        flags.fetch_or(kMarked);
    else
        flags.fetch_and(~kMarked);
}

std::string AchievementRecord::getProgressText(const framework::Context& context) const
{
    return getProgressText(master && master->type == kLevelType ? levelsOf(context) : nullptr);
}

std::string AchievementRecord::getProgressText(const PlayerLevelMaster* levels) const
{
    if (!master)
        return {};
    // This test comes before the empty check, so a type 700 record without progress gives an empty
    // text, not the name of level 1. Other types fall back on their start value, such as "0" for
    // type 100.
    if (master->type == kLevelType)
        return levelName(levels, progress);
    if (!progress.empty())
        return master->formatValue(levels, progress);
    return master->formatValue(levels, master->getStartValue());
}

// --- AchievementRecordSet

void AchievementRecordSet::insert(std::shared_ptr<AchievementRecord> record)
{
    if (!record)
        return;
    std::lock_guard lock(m_mutex);
    // Unlike merge, this drops the marks and the master link of a record already held under the
    // id.
    m_records[record->id] = std::move(record);
}

void AchievementRecordSet::erase(int32_t id)
{
    std::lock_guard lock(m_mutex);
    m_records.erase(id);
}

std::shared_ptr<AchievementRecord> AchievementRecordSet::find(int32_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(id);
    return found == m_records.end() ? nullptr : found->second;
}

// The copied map shares its record objects: later inserts and erasures do not show in it, but
// changed marks do.
AchievementRecordSet::Map AchievementRecordSet::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

size_t AchievementRecordSet::size() const
{
    std::lock_guard lock(m_mutex);
    return m_records.size();
}

void AchievementRecordSet::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

void AchievementRecordSet::merge(const std::shared_ptr<AchievementRecord>& record)
{
    if (!record)
        return;
    std::lock_guard lock(m_mutex);
    // On first arrival the set keeps the caller's pointer itself, so the object and its marks are
    // shared with whoever passed it in.
    auto [found, inserted] = m_records.try_emplace(record->id, record);
    if (inserted)
        return;
    // A reader may hold the old record: it keeps its values, and the new one takes over its marks and master.
    const std::shared_ptr<AchievementRecord>& old = found->second;
    // The value fields are const, so an update needs a new object; the incoming record's own flags
    // and master are not used.
    auto merged = std::make_shared<AchievementRecord>(record->id, record->activeDate, record->count,
        record->progress, record->initDate, record->initGameId, record->initSerial, record->date,
        record->gameid, record->serial);
    // `old` refers to the map slot, so master and flags must be copied before the slot is
    // overwritten below.
    merged->master = old->master;
    merged->flags.store(old->flags.load());
    found->second = std::move(merged);
}

std::shared_ptr<AchievementRecord> AchievementRecordSet::nextUnmarked() const
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<AchievementRecord> best;
    for (const auto& [id, record] : m_records) {
        // Records without a master must be skipped first, because the comparison below reads
        // master->order on both sides.
        if (!record->master || !record->isAchieved() || record->isMarked())
            continue;
        // With dates 100, 100, 120 and orders 2, 1, 0 the second record wins: order counts only
        // once the dates tie.
        if (!best
            || std::tie(record->date, record->master->order, record->id)
                < std::tie(best->date, best->master->order, best->id))
            best = record;
    }
    return best;
}

// Complements unmarkAfter for the same date: with 100, an achieved record whose activeDate is 100
// is marked here and left alone there, while one at 101 is skipped here and unmarked there.
void AchievementRecordSet::markUpTo(int64_t date)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [id, record] : m_records) {
        if (record->isAchieved() && record->activeDate <= date)
            record->setMarked(true);
    }
}

void AchievementRecordSet::unmarkAfter(int64_t date)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [id, record] : m_records) {
        if (!record->isAchieved() || record->activeDate > date)
            record->setMarked(false);
    }
}

// --- AchievementStore

AchievementStore::AchievementStore()
    : m_records(std::make_shared<AchievementRecordSet>())
{
}

void AchievementStore::setMasters(std::shared_ptr<const AchievementSet> masters)
{
    // Sorting happens before the lock is taken, so readers do not wait for it; a null set gives an
    // empty list.
    std::shared_ptr<const AchievementList> sorted
        = masters ? masters->toSortedList() : std::make_shared<AchievementList>();
    std::lock_guard lock(m_mutex);
    m_masters = std::move(masters);
    m_sortedMasters = std::move(sorted);
    m_flags |= kMastersLoaded;
}

std::shared_ptr<const Achievement> AchievementStore::findMaster(int32_t id) const
{
    // The local pointer keeps this set alive during the lookup even if setMasters replaces it
    // meanwhile.
    const std::shared_ptr<const AchievementSet> masters = getMasters();
    return masters ? masters->find(id) : nullptr;
}

void AchievementStore::mergeRecords(const AchievementRecordSet& records)
{
    if (&records == m_records.get())
        return;
    // The snapshot releases the source set's mutex before merge locks the own one, so the two are
    // not held together.
    for (const auto& [id, record] : records.snapshot()) {
        m_records->merge(record);
    }
}

bool AchievementStore::isAchieved(int32_t id) const
{
    const std::shared_ptr<AchievementRecord> record = m_records->find(id);
    return record && record->isAchieved();
}

void AchievementStore::clear()
{
    // The record set locks itself, so it is emptied before the store's mutex is taken and the
    // locks do not nest.
    m_records->clear();
    std::lock_guard lock(m_mutex);
    m_flags &= ~kMastersLoaded;
}

bool AchievementStore::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return (m_flags & kMastersLoaded) != 0;
}

std::shared_ptr<const AchievementSet> AchievementStore::getMasters() const
{
    std::lock_guard lock(m_mutex);
    return m_masters;
}

std::shared_ptr<const AchievementList> AchievementStore::getSortedMasters() const
{
    std::lock_guard lock(m_mutex);
    return m_sortedMasters;
}

} // namespace kren::client
