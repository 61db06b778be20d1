/*
 * Adds another record's battle count, big-number totals, results and ranking values to this one,
 * slot by slot, leaving the rating alone.
 */
#include "kren/client/UserInfo.h"

namespace kren::client {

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

} // namespace kren::client
