#pragma once
// The player's achievements as the achievement pop-up reads them: the master entry of an achievement
// (order number, name, atlas cells of its icon and grade, repeatable flag) and the records of
// achievements reached, of which the pop-up shows the newest not yet marked and marks it.
//
// Threads: the web-service worker adds records, the frame thread takes and marks them; the set's
// mutex keeps the record list apart, and only the frame thread touches a record's marked bit.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kren::client {

struct Achievement {
    static constexpr uint32_t repeatableFlag = 1u << 1;

    int32_t order = 0;
    std::string name;
    // Cells of the 2 x 2 grade atlas and of the 8 x 8 icon atlas.
    int32_t grade = 0;
    int32_t icon = 0;
    uint32_t flags = 0;

    int32_t getOrder() const { return order; }
    bool isRepeatable() const { return (flags & repeatableFlag) != 0; }
};

struct AchievementRecord {
    static constexpr uint32_t markedFlag = 1u << 0;

    std::shared_ptr<const Achievement> achievement;
    // Seconds since 1970 (the game's local time) when it was reached.
    int64_t time = 0;
    int32_t count = 0;
    // The value the web service is told once the record has been shown.
    int64_t marker = 0;
    uint32_t flags = 0;

    bool isMarked() const { return (flags & markedFlag) != 0; }
};

class AchievementSet {
public:
    void add(std::shared_ptr<AchievementRecord> record)
    {
        if (record && record->achievement) {
            std::lock_guard lock(m_mutex);
            m_records.push_back(std::move(record));
        }
    }
    // The newest record (by time; of equal times the later added) not yet marked; empty when none.
    std::shared_ptr<AchievementRecord> latestUnmarked() const
    {
        std::lock_guard lock(m_mutex);
        std::shared_ptr<AchievementRecord> latest;
        for (const auto& record : m_records) {
            if (!record->isMarked() && (!latest || record->time >= latest->time)) {
                latest = record;
            }
        }
        return latest;
    }
    size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_records.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<AchievementRecord>> m_records;
};

} // namespace kren::client
