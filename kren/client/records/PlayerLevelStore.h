#pragma once
// The player levels as the web service defines them (what each level is called and what it rewards), the
// master that keeps the last master reply's levels, the process-wide highest level and name table that
// follow it, and the level predicates the screens ask.
//
// Threads: the web worker replaces the levels; the frame thread reads them. A level never changes once
// made and a level set never changes once it is handed to the master; the master swaps its set and list
// under its mutex and hands out shared pointers, the highest level is atomic and the name table has a
// mutex of its own, so every operation here may run on either thread.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kren::client {

class PlayerLevel {
public:
    PlayerLevel(int32_t id, std::string name, std::string shortName, int32_t rewardType, int32_t param1,
        int32_t param2, int32_t subParam, int32_t notice, int32_t reward);

    // param1 for the reward types 1, 2, 10, 20 and 100, else 0.
    int32_t getRewardAmount() const;
    std::string getRewardAmountText() const;

    const int32_t id;
    const std::string name;
    const std::string shortName;
    const int32_t rewardType;
    const int32_t param1;
    const int32_t param2;
    const int32_t subParam;
    const int32_t notice; // progress from which the level-up notice shows; negative: none
    const int32_t reward;
};

class PlayerLevelList : public std::vector<std::shared_ptr<const PlayerLevel>> {
public:
    std::shared_ptr<PlayerLevelList> clone() const { return std::make_shared<PlayerLevelList>(*this); }
};

// The levels of one reply by id and by name. Filled before it is shared, then only read.
class PlayerLevelSet {
public:
    void add(std::shared_ptr<const PlayerLevel> level);
    std::shared_ptr<const PlayerLevel> find(int32_t id) const;
    std::shared_ptr<const PlayerLevel> findByName(const std::string& name) const;
    std::shared_ptr<PlayerLevelList> toSortedList() const;
    size_t size() const { return m_byId.size(); }

private:
    std::map<int32_t, std::shared_ptr<const PlayerLevel>> m_byId;
    std::map<std::string, std::shared_ptr<const PlayerLevel>> m_byName;
};

class PlayerLevelMaster {
public:
    // Keeps the set and its list sorted by id, refills the process-wide name table, marks the master loaded.
    void setLevels(std::shared_ptr<const PlayerLevelSet> levels);
    // The id of the last level of the sorted list; 0 when there is none.
    int32_t getTopLevel() const;
    bool isLoaded() const;
    std::shared_ptr<const PlayerLevel> find(int32_t id) const;
    // False for an unknown level and for the top level; else whether the level's notice is not negative and
    // `progress` has reached it.
    bool isLevelReached(int32_t level, int32_t progress) const;
    std::shared_ptr<const PlayerLevelSet> getLevels() const;
    std::shared_ptr<const PlayerLevelList> getSortedLevels() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const PlayerLevelSet> m_levels;
    std::shared_ptr<const PlayerLevelList> m_sorted;
    bool m_loaded = false;
};

bool isLevelTier1(int32_t level);
bool isLevelTier2(int32_t level);
bool isLevelAbove20(int32_t level);
bool isLevel21(int32_t level);
// True from the highest level on; every level counts as the highest until a master list arrived.
bool isMaxPlayerLevel(int32_t level);
void setMaxPlayerLevel(int32_t level);
int32_t getMaxPlayerLevel();
// The level id of a level name of the last master list; 0 when unknown.
int32_t findLevelIdByName(const std::string& name);

// Reads level members of a reply object: absent 0, a number its integer value (saturated to 32 bits), a
// text the level id of that name (0 when unknown); any other type throws nlohmann::json::type_error.
class JsonReader {
public:
    explicit JsonReader(const nlohmann::json& object)
        : m_object(object)
    {
    }
    int32_t read(const std::string& key) const;

private:
    const nlohmann::json& m_object;
};

} // namespace kren::client
