#pragma once
// What the client knows of one player: the web service's user record (account kind, name, icon, level,
// stones and follow capacity, results per mode and area) and the status bits the client keeps (own
// player, followed, offered, online, new). Records are made and filled by the web-service replies and
// shared; the client keeps one per player id.
//
// Threads: the reply readers write a record on the web worker, also one the client already holds and the
// frame thread reads. The numbers are atomic; the texts, the money and the statistics records are written
// and read under the record's own lock (`std::lock_guard lock(user)` or the copying getters). A record is
// filled before it is published and tests may write it directly while nothing else holds it.

#include "tov/bignum.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kren::client {

class UserInfo {
public:
    // Bits of the status word.
    static constexpr uint32_t kSelf = 0x1;
    static constexpr uint32_t kFollowed = 0x2;
    static constexpr uint32_t kOffered = 0x4;
    static constexpr uint32_t kOnline = 0x8;
    static constexpr uint32_t kNew = 0x10;
    static constexpr uint32_t kListed = 0x20; // full information loaded by the list reply
    static constexpr int kAreaCount = 30;

    // One player's results in one area or one game mode.
    struct AreaRecord {
        double rating = 1500.0;
        int32_t battle = 0;
        tov::Bignum income;
        tov::Bignum point;
        std::array<int32_t, 4> results {};
        std::array<tov::Bignum, 6> rankingValues {};
        // Everything but the rating, field by field.
        void add(const AreaRecord& other);
    };

    explicit UserInfo(uint32_t pid)
        : pid(pid)
    {
    }

    // The record's lock (BasicLockable) guards the texts, the money and the statistics records.
    void lock() const { m_mutex.lock(); }
    void unlock() const { m_mutex.unlock(); }

    int32_t getLevel() const { return m_level.load(); }
    int32_t getMaxLevel() const { return m_maxLevel.load(); }
    int32_t getLevelProgress() const { return m_levelProgress.load(); }
    void setLevel(int32_t level) { m_level = level; }
    void setMaxLevel(int32_t level) { m_maxLevel = level; }
    void setLevelProgress(int32_t progress) { m_levelProgress = progress; }
    // 0 at the highest player level, else the next level.
    int32_t getNextLevel() const;
    int32_t getStones() const { return freeStone.load() + paidStone.load(); }
    // money + stones x 10,000.
    tov::Bignum getAssetValue() const;
    // The overall rating.
    double getRating() const;

    // Copies taken under the record's lock.
    std::string getType() const { return locked(type); }
    std::string getName() const { return locked(name); }
    std::string getComment() const { return locked(comment); }
    std::string getIcon() const { return locked(icon); }
    tov::Bignum getMoney() const { return locked(money); }
    std::optional<AreaRecord> getTotalRecord() const { return locked(total); }

    // Callers that keep the pointer hold the record's lock while they use it.
    AreaRecord* getModeRecord(size_t index) { return index < modes.size() ? &modes[index] : nullptr; }
    AreaRecord* getAreaRecord(size_t area) { return area < areas.size() ? &areas[area] : nullptr; }
    // Ranking value `type` (0 to 5) of an area; zero for an area of 30 or more or a type beyond 5.
    tov::Bignum getAreaValue(int32_t area, int32_t type) const;
    // Stores the value when it differs; areas of 30 or more and types beyond 5 are ignored.
    void setAreaValue(int32_t area, int32_t type, const tov::Bignum& value);
    void updateAreaValue(int32_t area, int32_t type, const tov::Bignum& value, bool& changed);

    bool isGuest() const { return isType("guest"); }
    bool isMasked() const { return isType("masked"); }
    bool isMember() const { return isType("member"); }
    bool isPro() const { return isType("pro"); }
    bool isProOrGuest() const { return isType("pro") || isType("guest"); }
    bool isStaff() const { return isType("dev") || isType("qa"); }
    bool isRegularOrStaff() const { return isType("user") || isType("masked") || isStaff(); }

    bool hasStatus(uint32_t bit) const { return (status.load() & bit) != 0; }
    // Answers whether the bit changed.
    bool setStatus(uint32_t bit, bool on)
    {
        const uint32_t before = on ? status.fetch_or(bit) : status.fetch_and(~bit);
        return ((before & bit) != 0) != on;
    }

    const uint32_t pid;
    std::string type; // account kind: "guest", "masked", "member", "pro", "user", "dev", "qa"
    std::string name;
    std::string comment;
    std::string icon; // key of the player's icon
    tov::Bignum money;
    std::atomic<int32_t> freeStone { 0 };
    std::atomic<int32_t> paidStone { 0 };
    std::atomic<int32_t> followMax { 0 }; // current follow capacity
    std::atomic<int32_t> followLimit { 0 }; // highest capacity reachable
    std::atomic<int32_t> offerStone { 0 }; // what an offer to this player costs
    AreaRecord total;
    std::array<AreaRecord, 2> modes;
    std::array<AreaRecord, kAreaCount> areas;
    std::atomic<uint32_t> status { 0 };
    std::atomic<int32_t> order { 0 }; // list position, the last key of the follow list's sort

private:
    template<typename T> T locked(const T& field) const
    {
        std::lock_guard guard(m_mutex);
        return field;
    }
    bool isType(const char* kind) const
    {
        std::lock_guard guard(m_mutex);
        return type == kind;
    }

    mutable std::mutex m_mutex;
    std::atomic<int32_t> m_level { -1 };
    std::atomic<int32_t> m_maxLevel { -1 };
    std::atomic<int32_t> m_levelProgress { 0 };
};

// The value differs from 0.
bool isBigNumberNonZero(const tov::Bignum& value);

// Carried with a user record to the client and its refresh event: byte 0 look the user up locally,
// byte 1 only when the record is fully loaded, byte 2 passed on unread.
using UserInfoAttr = std::array<uint8_t, 3>;

} // namespace kren::client
