/*
 * Answers ranking requests from a list that holds at most one ranking per area and type. `request`
 * either announces a held ranking or passes the request to the owner; the reply comes back through
 * `store`, and both ways end in `postRankingEvent`, which spreads the shared types over the areas
 * before it posts. The time of the last rating request is set in `request` alone and decides there
 * when the held ratings are dropped.
 */
#include "kren/client/records/RankingStore.h"

#include "kren/client/records/UserInfo.h"
#include "kren/event/RankingEvent.h"
#include "tov/FormatTime.h"

#include <algorithm>
#include <cstdio>

namespace kren::client {

namespace {

// Area 30 passes here although users hold no value for it; code that touches area values has to
// check against `kAreaCount` as well.
bool isValid(int32_t area, int32_t type)
{
    return area >= 0 && area < RankingStore::kRankingAreaCount && type >= 0
        && type < RankingStore::kTypeCount;
}

// Types 3, 4 and 5 rank every area alike.
bool isSharedType(int32_t type)
{
    return type >= 3 && type <= 5;
}

void logSkipped(const char* what, int32_t area, int32_t type)
{
    std::fprintf(stderr, "%s WARN | ranking %s skipped: area %d, type %d out of range\n",
        tov::formatTime("%F %T").c_str(), what, area, type);
}

// Callers have checked area and type. Read under the record's lock: the worker writes it.
tov::Bignum areaValue(const UserInfo& user, int32_t area, int32_t type)
{
    return user.getAreaValue(area, type);
}

} // namespace

RankingStore::RankingStore(Owner& owner, Clock clock)
    : m_client(owner)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

// The caller holds `m_mutex` and uses the iterator before letting go of it, as a change to the
// list can invalidate it.
std::vector<std::shared_ptr<Ranking>>::iterator RankingStore::findLocked(int32_t area, int32_t type)
{
    return std::find_if(m_rankings.begin(), m_rankings.end(), [&](const std::shared_ptr<Ranking>& ranking) {
        return ranking->area == area && ranking->type == type;
    });
}

void RankingStore::request(int32_t area, int32_t type)
{
    if (!isValid(area, type)) {
        logSkipped("request", area, type);
        return;
    }
    std::shared_ptr<Ranking> held;
    {
        std::lock_guard lock(m_mutex);
        const auto now = m_clock();
        // The age counts from the last request sent, not from the reply or the last answer. Sent
        // at 0 s, a rating is still answered from the list at 59 s; at 60 s the ratings of all
        // areas go and a new request is sent.
        if (type == kRatingType && m_lastRatingRequest && now - *m_lastRatingRequest >= kRatingLifetime) {
            std::erase_if(m_rankings, [](const auto& ranking) { return ranking->type == kRatingType; });
        }
        const auto found = findLocked(area, type);
        if (found != m_rankings.end()) {
            // The copied pointer keeps the ranking alive once the lock is released, even if the
            // worker replaces it meanwhile.
            held = *found;
        } else if (type == kRatingType) {
            m_lastRatingRequest = now;
        }
    }
    // Outside the lock, because `postRankingEvent` locks the same mutex for the shared types and
    // would deadlock.
    if (held)
        postRankingEvent(held);
    else
        m_client.requestRanking(area, type);
}

void RankingStore::store(std::shared_ptr<Ranking> ranking)
{
    if (!ranking)
        return;
    if (!isValid(ranking->area, ranking->type)) {
        logSkipped("reply", ranking->area, ranking->type);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        const auto found = findLocked(ranking->area, ranking->type);
        if (found != m_rankings.end())
            *found = ranking;
        else
            m_rankings.push_back(ranking);
    }
    postRankingEvent(ranking);
}

void RankingStore::postRankingEvent(const std::shared_ptr<Ranking>& ranking)
{
    // A held ranking passes through here on each request too, so its values and copies are spread
    // again from the area asked for.
    if (isSharedType(ranking->type)) {
        for (const std::shared_ptr<UserInfo>& user : ranking->users) {
            // Area 30 has no user value to spread, but its ranking is still copied to areas 0 to
            // 29 below.
            if (!user || ranking->area >= kAreaCount)
                continue;
            const tov::Bignum value = areaValue(*user, ranking->area, ranking->type);
            // A type 3 ranking of area 2 writes each user's value to areas 0, 1 and 3 to 29.
            for (int32_t area = 0; area < kAreaCount; ++area) {
                if (area != ranking->area)
                    user->setAreaValue(area, ranking->type, value);
            }
        }
        // Locked only after the user values are written, so a user's lock is not taken inside this
        // one.
        std::lock_guard lock(m_mutex);
        for (int32_t area = 0; area < kAreaCount; ++area) {
            if (area == ranking->area)
                continue;
            // A new ranking in place of the old: an event may still carry the old one.
            auto copy = std::make_shared<Ranking>(area, ranking->type, ranking->users);
            const auto found = findLocked(area, ranking->type);
            if (found != m_rankings.end())
                *found = std::move(copy);
            else
                m_rankings.push_back(std::move(copy));
        }
    }
    // Posted last, so the copies for the other areas are in place when the event goes out.
    m_client.postEvent(std::make_shared<event::RankingEvent>(ranking));
}

bool RankingStore::has(int32_t area, int32_t type) const
{
    return find(area, type) != nullptr;
}

std::shared_ptr<const Ranking> RankingStore::find(int32_t area, int32_t type) const
{
    std::lock_guard lock(m_mutex);
    const auto found
        = std::find_if(m_rankings.begin(), m_rankings.end(), [&](const std::shared_ptr<Ranking>& ranking) {
              return ranking->area == area && ranking->type == type;
          });
    return found == m_rankings.end() ? nullptr : *found;
}

bool RankingStore::updateEntry(int32_t area, int32_t type, const std::shared_ptr<UserInfo>& user) const
{
    if (!isValid(area, type))
        return false;
    const std::shared_ptr<const Ranking> ranking = find(area, type);
    if (!ranking)
        return false;
    // The users' current values in place order; they may have changed since the ranking was
    // stored.
    std::vector<tov::Bignum> values;
    bool listed = false;
    for (const std::shared_ptr<UserInfo>& placed : ranking->users) {
        if (!placed)
            continue;
        // Compared by player id, so another record of the same player counts as listed.
        listed = listed || (user && placed->pid == user->pid);
        values.push_back(areaValue(*placed, area, type));
    }
    // An unlisted user is put behind the last place: with 900, 700, 500 held, a user with 600
    // breaks the order and the answer is false, while 500 still fits.
    if (user && !listed)
        values.push_back(areaValue(*user, area, type));
    for (size_t i = 1; i < values.size(); ++i) {
        // Equal values are in order; with fewer than two values nothing is compared and the answer
        // is true.
        if (values[i] > values[i - 1])
            return false;
    }
    return true;
}

void RankingStore::remove(int32_t area, int32_t type)
{
    std::lock_guard lock(m_mutex);
    // The other shared types, 3 and 4, lose only the given area; `removeType` drops all their
    // copies.
    if (type == kRatingType)
        std::erase_if(m_rankings, [](const auto& ranking) { return ranking->type == kRatingType; });
    else
        std::erase_if(
            m_rankings, [&](const auto& ranking) { return ranking->area == area && ranking->type == type; });
}

void RankingStore::removeType(int32_t type)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_rankings, [&](const auto& ranking) { return ranking->type == type; });
}

void RankingStore::clear()
{
    std::lock_guard lock(m_mutex);
    // The key and the rating request time stay; the next rating request finds nothing held, goes
    // out and sets the time anew.
    m_rankings.clear();
}

void RankingStore::collectUserIds(std::set<uint32_t>& ids) const
{
    std::lock_guard lock(m_mutex);
    // Adds to what the caller's set already holds; a player in several rankings appears once.
    for (const std::shared_ptr<Ranking>& ranking : m_rankings) {
        for (const std::shared_ptr<UserInfo>& user : ranking->users) {
            if (user)
                ids.insert(user->pid);
        }
    }
}

void RankingStore::setRankingKey(int32_t type, const std::string& key)
{
    if (type == kRatingType)
        return;
    // One key serves all the other types, so the last one set wins.
    std::lock_guard lock(m_mutex);
    m_rankingKey = key;
}

std::string RankingStore::getRankingKey() const
{
    std::lock_guard lock(m_mutex);
    return m_rankingKey;
}

} // namespace kren::client
