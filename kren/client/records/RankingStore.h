#pragma once
// The rankings the home screen shows, by area and ranking type: a screen's request is answered from here
// when the ranking is held, else it goes to the web service, whose reply stores it. Each stored ranking is
// announced with a RankingEvent. Types 3, 4 and 5 are the same for every area; the rating ranking (type 5)
// is asked for again once its last request is a minute old.
//
// Threads: the web worker stores, checks, removes and sets the key; the frame thread requests and asks.
// One mutex guards the list, the key and the request time; a stored ranking never changes (a change puts
// a new ranking in its place), so the one an event carries stays as it was posted. The owner is called
// without the lock held.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zek::event {
class Event;
}

namespace kren::client {

class UserInfo;

class Ranking {
public:
    static constexpr size_t kPlaces = 10;
    using Users = std::array<std::shared_ptr<UserInfo>, kPlaces>;

    Ranking(int32_t area, int32_t type)
        : area(area)
        , type(type)
    {
    }
    Ranking(int32_t area, int32_t type, Users users)
        : area(area)
        , type(type)
        , users(std::move(users))
    {
    }

    const int32_t area;
    const int32_t type;
    // Places 1 to 10; a slot may be empty.
    Users users;
};

class RankingStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int32_t kAreaCount = 30;
    // Rankings exist for one area more than the areas users hold values for: area 30 ranks players but
    // writes no user's area value.
    static constexpr int32_t kRankingAreaCount = 31;
    static constexpr int32_t kTypeCount = 6;
    static constexpr int32_t kRatingType = 5;
    static constexpr std::chrono::seconds kRatingLifetime { 60 };

    // What the store asks of the client.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Queues the ranking request of the web service.
        virtual void requestRanking(int32_t area, int32_t type) = 0;
        virtual void postEvent(std::shared_ptr<zek::event::Event> event) = 0;
    };

    // `owner` outlives the store; `clock` defaults to the steady clock.
    explicit RankingStore(Owner& owner, Clock clock = {});

    // Announces a held ranking at once, else asks the web service. A rating request a minute after the
    // last one that went out drops the held ratings first.
    void request(int32_t area, int32_t type);
    // Replaces the ranking of the same area and type or appends it, then announces it.
    void store(std::shared_ptr<Ranking> ranking);
    bool has(int32_t area, int32_t type) const;
    std::shared_ptr<const Ranking> find(int32_t area, int32_t type) const;
    // Whether the held ranking is still in order with `user`'s value (a user not among the ten must not beat
    // a place); false when the ranking is not held.
    bool updateEntry(int32_t area, int32_t type, const std::shared_ptr<UserInfo>& user) const;
    // Type 5 drops the ratings of every area.
    void remove(int32_t area, int32_t type);
    void removeType(int32_t type);
    void clear();
    void collectUserIds(std::set<uint32_t>& ids) const;
    // Kept unless the type is 5.
    void setRankingKey(int32_t type, const std::string& key);
    std::string getRankingKey() const;

private:
    // Spreads a ranking of the types held for every area and posts its event.
    void postRankingEvent(const std::shared_ptr<Ranking>& ranking);
    std::vector<std::shared_ptr<Ranking>>::iterator findLocked(int32_t area, int32_t type);

    Owner& m_client;
    const Clock m_clock;
    mutable std::mutex m_mutex; // guards the members below
    std::vector<std::shared_ptr<Ranking>> m_rankings;
    std::string m_rankingKey;
    std::optional<std::chrono::steady_clock::time_point> m_lastRatingRequest;
};

} // namespace kren::client
