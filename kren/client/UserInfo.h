#pragma once
// What the client knows of one player: the web service's user record (account kind, name, icon, level,
// stones and follow capacity, results per mode and area) and the status bits the client keeps (own
// player, followed, offered, online, new). Records are made and filled by the web-service replies and
// shared; the client keeps one per player id.
//
// Threads: the reply readers fill a record on the web worker before the client publishes it; the status
// word is changed afterwards by the frame thread and the game-server socket thread, so it is atomic.

#include "tov/bignum.h"

#include <array>
#include <atomic>
#include <cstdint>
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

    int32_t getLevel() const { return m_level; }
    int32_t getMaxLevel() const { return m_maxLevel; }
    int32_t getLevelProgress() const { return m_levelProgress; }
    void setLevel(int32_t level) { m_level = level; }
    void setMaxLevel(int32_t level) { m_maxLevel = level; }
    void setLevelProgress(int32_t progress) { m_levelProgress = progress; }
    int32_t getStones() const { return freeStone + paidStone; }
    // The overall rating.
    double getRating() const { return total.rating; }

    AreaRecord* getModeRecord(size_t index) { return index < modes.size() ? &modes[index] : nullptr; }
    AreaRecord* getAreaRecord(size_t area) { return area < areas.size() ? &areas[area] : nullptr; }

    bool isGuest() const { return type == "guest"; }
    bool isMasked() const { return type == "masked"; }
    bool isMember() const { return type == "member"; }
    bool isPro() const { return type == "pro"; }
    bool isProOrGuest() const { return isPro() || isGuest(); }
    bool isStaff() const { return type == "dev" || type == "qa"; }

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
    int32_t freeStone = 0;
    int32_t paidStone = 0;
    int32_t followMax = 0; // current follow capacity
    int32_t followLimit = 0; // highest capacity reachable
    int32_t offerStone = 0; // what an offer to this player costs
    AreaRecord total;
    std::array<AreaRecord, 2> modes;
    std::array<AreaRecord, kAreaCount> areas;
    std::atomic<uint32_t> status { 0 };
    std::atomic<int32_t> order { 0 }; // list position, the last key of the follow list's sort

private:
    int32_t m_level = -1;
    int32_t m_maxLevel = -1;
    int32_t m_levelProgress = 0;
};

// Carried with a user record to the client and its refresh event: byte 0 look the user up locally,
// byte 1 only when the record is fully loaded, byte 2 passed on unread.
using UserInfoAttr = std::array<uint8_t, 3>;

} // namespace kren::client
