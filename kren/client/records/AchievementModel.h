#pragma once
// The achievements as the web service defines them: the masters (name, description, grade, icon, display
// order, condition type with its parameters, reward) and one player's records (progress, first and latest
// achievement), and the store of the web-service client that keeps the masters and the own player's
// records for the screens.
//
// Threads: the web worker replaces the masters and merges records; the frame thread reads them and marks
// and unmarks records. A master never changes once made. A record's values never change once it is in a
// set (a merge puts a fresh record with the new values in place of the old one, carrying over its marks
// and master), only its marks do, and those are atomic. Each record set and the store guard their own
// containers with a mutex, so every operation here may run on either thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kren::framework {
class Context;
}

namespace kren::client {

class PlayerLevelMaster;

class Achievement {
public:
    static constexpr uint32_t kSecret = 0x1;
    static constexpr uint32_t kRepeatable = 0x2;

    Achievement(int32_t id, std::string name, std::string description, int32_t grade, int32_t icon,
        int32_t order, bool secret, bool repeatable, int32_t type, std::string param1, std::string param2,
        std::string param3, int32_t reward);

    int32_t getOrder() const { return order; }
    bool isSecret() const { return (flags & kSecret) != 0; }
    bool isRepeatable() const { return (flags & kRepeatable) != 0; }

    // The goal, the starting value and the unit's markup tag by condition type; empty for an unknown type.
    std::string getGoalValue() const;
    std::string getStartValue() const;
    std::string getUnitSuffix() const;
    // A value as the screens show it: type 600 in the large-number format, type 700 as the name of the
    // player level with that number (empty when there is none, or the value is no 32-bit decimal),
    // any other type unchanged. The levels come from the context's client.
    std::string formatValue(const framework::Context& context, const std::string& value) const;
    // The same with the levels given (null: no level is known).
    std::string formatValue(const PlayerLevelMaster* levels, const std::string& value) const;
    std::string getGoalText(const framework::Context& context) const;
    std::string getStartText(const framework::Context& context) const;

    const int32_t id;
    const std::string name;
    const std::string description;
    const int32_t grade;
    const int32_t icon;
    const int32_t order;
    const int32_t type;
    const std::string param1;
    const std::string param2;
    const std::string param3;
    const int32_t reward;
    const uint32_t flags;
};

// Sorted by order, then id.
using AchievementList = std::vector<std::shared_ptr<const Achievement>>;

// The masters of one reply by id. Filled by the worker before it is shared, then only read.
class AchievementSet {
public:
    // An id already present keeps its first achievement.
    void add(std::shared_ptr<const Achievement> achievement);
    std::shared_ptr<const Achievement> find(int32_t id) const;
    std::shared_ptr<AchievementList> toSortedList() const;
    size_t size() const { return m_achievements.size(); }
    const std::map<int32_t, std::shared_ptr<const Achievement>>& all() const { return m_achievements; }

private:
    std::map<int32_t, std::shared_ptr<const Achievement>> m_achievements;
};

class AchievementRecord {
public:
    static constexpr uint32_t kMarked = 0x1; // already shown to the player

    AchievementRecord(int32_t id, int64_t activeDate, int32_t count, std::string progress, int64_t initDate,
        std::string initGameId, int32_t initSerial, int64_t date, std::string gameid, int32_t serial);

    // Reached at least once.
    bool isAchieved() const { return initDate != 0; }
    bool isMarked() const { return (flags.load() & kMarked) != 0; }
    void setMarked(bool marked);
    // The progress as the screens show it; the master link must be set.
    std::string getProgressText(const framework::Context& context) const;
    std::string getProgressText(const PlayerLevelMaster* levels) const;

    const int32_t id;
    const int64_t activeDate;
    const int32_t count;
    const std::string progress;
    const int64_t initDate;
    const std::string initGameId;
    const int32_t initSerial;
    const int64_t date;
    const std::string gameid;
    const int32_t serial;
    std::atomic<uint32_t> flags { 0 };
    // Set by the record reply before the record is shared.
    std::shared_ptr<const Achievement> master;
};

// One player's records by id.
class AchievementRecordSet {
public:
    using Map = std::map<int32_t, std::shared_ptr<AchievementRecord>>;

    // Inserts under the record's id, or replaces the record held there.
    void insert(std::shared_ptr<AchievementRecord> record);
    void erase(int32_t id);
    std::shared_ptr<AchievementRecord> find(int32_t id) const;
    // A copy of the map as it is now.
    Map snapshot() const;
    size_t size() const;
    void clear();

    // A record already held takes the new values and keeps its marks and master; else the record joins.
    void merge(const std::shared_ptr<AchievementRecord>& record);
    // The achieved, unmarked record with the smallest date, then the smaller master order, then the smaller
    // id; empty when none. Records without a master are passed over.
    std::shared_ptr<AchievementRecord> nextUnmarked() const;
    // Marks every achieved record whose activeDate is at most `date`.
    void markUpTo(int64_t date);
    // Unmarks every unachieved record and every record whose activeDate is after `date`.
    void unmarkAfter(int64_t date);

private:
    mutable std::mutex m_mutex;
    Map m_records;
};

class AchievementStore {
public:
    static constexpr uint32_t kMastersLoaded = 0x1;

    AchievementStore();

    // Keeps the set, rebuilds the sorted list and marks the masters loaded.
    void setMasters(std::shared_ptr<const AchievementSet> masters);
    std::shared_ptr<const Achievement> findMaster(int32_t id) const;
    // Merges every record of the set, in id order, into the own records.
    void mergeRecords(const AchievementRecordSet& records);
    bool isAchieved(int32_t id) const;
    // Empties the own records and clears the loaded flag; the masters stay.
    void clear();
    bool isLoaded() const;

    std::shared_ptr<const AchievementSet> getMasters() const;
    std::shared_ptr<const AchievementList> getSortedMasters() const;
    // The same set for the life of the store.
    const std::shared_ptr<AchievementRecordSet>& getRecords() const { return m_records; }

private:
    mutable std::mutex m_mutex; // guards the masters, the sorted list and the flags
    std::shared_ptr<const AchievementSet> m_masters;
    std::shared_ptr<const AchievementList> m_sortedMasters;
    const std::shared_ptr<AchievementRecordSet> m_records;
    uint32_t m_flags = 0;
};

} // namespace kren::client
