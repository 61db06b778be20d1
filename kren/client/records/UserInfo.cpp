/*
 * Computes values derived from a player's record and reads and writes its ranking values per area.
 * The methods that touch guarded fields take the record's lock themselves, and it is not
 * recursive, so callers must not hold it.
 */
#include "kren/client/records/UserInfo.h"

#include "kren/client/records/PlayerLevelStore.h"

#include <string>

namespace kren::client {

namespace {

constexpr int32_t kRankingTypes = 6;

bool isAreaValueSlot(int32_t area, int32_t type)
{
    return area >= 0 && area < UserInfo::kAreaCount && type >= 0 && type < kRankingTypes;
}

} // namespace

void UserInfo::AreaRecord::add(const AreaRecord& other)
{
    battle += other.battle;
    income = income + other.income;
    point = point + other.point;
    for (size_t i = 0; i < results.size(); ++i) {
        results[i] += other.results[i];
    }
    for (size_t i = 0; i < rankingValues.size(); ++i) {
        rankingValues[i] = rankingValues[i] + other.rankingValues[i];
    }
}

int32_t UserInfo::getNextLevel() const
{
    const int32_t level = getLevel();
    // With a highest level of 50, level 49 gives 50, while 50 and 51 give 0.
    return isMaxPlayerLevel(level) ? 0 : level + 1;
}

tov::Bignum UserInfo::getAssetValue() const
{
    // Widened to 64 bits before the sum, so neither it nor the product below overflows; 3 free and
    // 2 paid stones add 50000.
    const int64_t stones = static_cast<int64_t>(freeStone.load()) + paidStone.load();
    return getMoney() + tov::Bignum(std::to_string(stones * 10000));
}

double UserInfo::getRating() const
{
    std::lock_guard guard(m_mutex);
    return total.rating;
}

tov::Bignum UserInfo::getAreaValue(int32_t area, int32_t type) const
{
    // Checked before the casts, which would turn a negative area into a huge index.
    if (!isAreaValueSlot(area, type)) {
        return tov::Bignum();
    }
    std::lock_guard guard(m_mutex);
    return areas[static_cast<size_t>(area)].rankingValues[static_cast<size_t>(type)];
}

void UserInfo::setAreaValue(int32_t area, int32_t type, const tov::Bignum& value)
{
    bool changed = false;
    updateAreaValue(area, type, value, changed);
}

void UserInfo::updateAreaValue(int32_t area, int32_t type, const tov::Bignum& value, bool& changed)
{
    // Reset first, so the caller gets false for an ignored slot too.
    changed = false;
    if (!isAreaValueSlot(area, type)) {
        return;
    }
    std::lock_guard guard(m_mutex);
    tov::Bignum& held = areas[static_cast<size_t>(area)].rankingValues[static_cast<size_t>(type)];
    if (!(held == value)) {
        held = value;
        changed = true;
    }
}

bool isBigNumberNonZero(const tov::Bignum& value)
{
    return !(value == tov::Bignum());
}

} // namespace kren::client
