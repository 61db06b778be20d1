/*
 * Keeps the levels of the last master list for lookup by id and by name, and reads level members
 * of replies. A set is filled through `add`, then `setLevels` publishes it: first the process-wide
 * name table is refilled, then the set and its sorted list are swapped in, under two mutexes held
 * one after the other and not together. `JsonReader` resolves texts through that table, so a level
 * given by name reads as 0 until a list with that name was set. The highest level is separate
 * state: `setLevels` leaves it alone and `setMaxPlayerLevel` has to be called for it.
 */
#include "kren/client/records/PlayerLevelStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace kren::client {

namespace {

// While this is still 0, `isMaxPlayerLevel` holds for any level from 0 up.
std::atomic<int32_t> g_maxPlayerLevel { 0 };

struct LevelNames {
    std::mutex mutex;
    std::map<std::string, int32_t> ids; // level name to level id, of the last master list
};

LevelNames& levelNames()
{
    // Built on the first call, which C++ makes thread-safe, so it does not depend on the order in
    // which other statics are initialised.
    static LevelNames names;
    return names;
}

int32_t saturated(int64_t value)
{
    // Clamped before the cast: 3000000000 becomes 2147483647 and does not wrap to a negative
    // number.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// --- PlayerLevel

PlayerLevel::PlayerLevel(int32_t id, std::string name, std::string shortName, int32_t rewardType,
    int32_t param1, int32_t param2, int32_t subParam, int32_t notice, int32_t reward)
    : id(id)
    , name(std::move(name))
    , shortName(std::move(shortName))
    , rewardType(rewardType)
    , param1(param1)
    , param2(param2)
    , subParam(subParam)
    , notice(notice)
    , reward(reward)
{
}

int32_t PlayerLevel::getRewardAmount() const
{
    switch (rewardType) {
    case 1:
    case 2:
    case 10:
    case 20:
    case 100:
        return param1;
    default:
        return 0;
    }
}

std::string PlayerLevel::getRewardAmountText() const
{
    return std::to_string(getRewardAmount());
}

// --- PlayerLevelSet

void PlayerLevelSet::add(std::shared_ptr<const PlayerLevel> level)
{
    if (!level)
        return;
    // The pointer is copied here and given away only in the next line; in the other order `level`
    // would be empty when its name is read.
    m_byName[level->name] = level;
    m_byId[level->id] = std::move(level);
}

std::shared_ptr<const PlayerLevel> PlayerLevelSet::find(int32_t id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

std::shared_ptr<const PlayerLevel> PlayerLevelSet::findByName(const std::string& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

std::shared_ptr<PlayerLevelList> PlayerLevelSet::toSortedList() const
{
    // The id map is already in id order.
    auto list = std::make_shared<PlayerLevelList>();
    list->reserve(m_byId.size());
    for (const auto& [id, level] : m_byId) {
        list->push_back(level);
    }
    return list;
}

// --- PlayerLevelMaster

void PlayerLevelMaster::setLevels(std::shared_ptr<const PlayerLevelSet> levels)
{
    // A null set counts as an empty one: the master is then loaded, but without levels.
    if (!levels)
        levels = std::make_shared<PlayerLevelSet>();
    // Built before `levels` is moved away below and before a lock is taken.
    std::shared_ptr<const PlayerLevelList> sorted = levels->toSortedList();
    {
        LevelNames& names = levelNames();
        std::lock_guard lock(names.mutex);
        // Names that the new list no longer has must stop resolving.
        names.ids.clear();
        for (const auto& level : *sorted) {
            // The list runs in ascending id order, so of two levels with the same name the higher
            // id stays.
            names.ids[level->name] = level->id;
        }
    }
    std::lock_guard lock(m_mutex);
    // Readers that fetched the old set keep it alive through their own shared pointer.
    m_levels = std::move(levels);
    m_sorted = std::move(sorted);
    m_loaded = true;
}

int32_t PlayerLevelMaster::getTopLevel() const
{
    const std::shared_ptr<const PlayerLevelList> sorted = getSortedLevels();
    return sorted && !sorted->empty() ? sorted->back()->id : 0;
}

bool PlayerLevelMaster::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

std::shared_ptr<const PlayerLevel> PlayerLevelMaster::find(int32_t id) const
{
    const std::shared_ptr<const PlayerLevelSet> levels = getLevels();
    return levels ? levels->find(id) : nullptr;
}

bool PlayerLevelMaster::isLevelReached(int32_t level, int32_t progress) const
{
    // `find` and `getTopLevel` each lock the mutex, which is not recursive, so this method must
    // not hold it.
    const std::shared_ptr<const PlayerLevel> found = find(level);
    if (!found || level == getTopLevel())
        return false;
    // With a notice of 50, progress 49 gives false and 50 gives true; a notice of 0 is reached
    // from progress 0 on.
    return found->notice >= 0 && progress >= found->notice;
}

std::shared_ptr<const PlayerLevelSet> PlayerLevelMaster::getLevels() const
{
    std::lock_guard lock(m_mutex);
    return m_levels;
}

std::shared_ptr<const PlayerLevelList> PlayerLevelMaster::getSortedLevels() const
{
    std::lock_guard lock(m_mutex);
    return m_sorted;
}

// --- level predicates

bool isLevelTier1(int32_t level)
{
    return level >= 1 && level <= 10;
}

bool isLevelTier2(int32_t level)
{
    return level >= 11 && level <= 20;
}

bool isLevelAbove20(int32_t level)
{
    return level > 20;
}

bool isLevel21(int32_t level)
{
    return level == 21;
}

bool isMaxPlayerLevel(int32_t level)
{
    return level >= g_maxPlayerLevel.load();
}

void setMaxPlayerLevel(int32_t level)
{
    g_maxPlayerLevel.store(level);
}

int32_t getMaxPlayerLevel()
{
    return g_maxPlayerLevel.load();
}

int32_t findLevelIdByName(const std::string& name)
{
    LevelNames& names = levelNames();
    std::lock_guard lock(names.mutex);
    const auto found = names.ids.find(name);
    return found == names.ids.end() ? 0 : found->second;
}

// --- JsonReader

int32_t JsonReader::read(const std::string& key) const
{
    if (!m_object.is_object())
        return 0;
    const auto found = m_object.find(key);
    if (found == m_object.end())
        return 0;
    const nlohmann::json& value = *found;
    // Tested first because `is_number_integer` is also true for unsigned values; one above the
    // signed 64-bit range would turn negative there and saturate at the wrong end.
    if (value.is_number_unsigned())
        return saturated(static_cast<int64_t>(
            std::min<uint64_t>(value.get<uint64_t>(), std::numeric_limits<int64_t>::max())));
    if (value.is_number_integer())
        return saturated(value.get<int64_t>());
    if (value.is_number_float()) {
        // The fraction is dropped towards 0: 7.9 reads as 7 and -7.9 as -7.
        const double number = std::trunc(value.get<double>());
        if (std::isnan(number))
            return 0;
        // Compared as doubles first, since casting a double outside the 32-bit range is undefined.
        return number >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
            : number <= -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                      : static_cast<int32_t>(number);
    }
    if (value.is_string())
        return findLevelIdByName(value.get_ref<const std::string&>());
    // The library's own error for the wrong type, booleans included.
    throw nlohmann::json::type_error::create(
        302, std::string("type must be number, but is ") + value.type_name(), &value);
}

} // namespace kren::client
