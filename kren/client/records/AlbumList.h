#pragma once

// The album as the album reply reads it: for each player in it, five rarity
// slots (slot i is rarity i + 1) with the pieces collected and the hash of
// the slot's picture. Made on the web-service worker, then handed to the
// screens in the album event and not changed again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kren::client {

struct AlbumSlot {
    static constexpr uint32_t kNew = 0x1;

    int32_t piece = 0;
    std::string hash;
    int64_t date = 0;
    uint32_t flags = 0;

    // New exactly when the date is after the date the player has seen.
    void setDate(int64_t value, int64_t reference)
    {
        date = value;
        flags = value > reference ? (flags | kNew) : (flags & ~kNew);
    }
    bool isNew() const { return (flags & kNew) != 0; }
};

struct AlbumEntry {
    static constexpr int kSlotCount = 5;

    uint32_t playerId = 0;
    std::string name;
    std::array<AlbumSlot, kSlotCount> slots {};

    bool hasAnyPiece() const;
};

class AlbumList : public std::vector<AlbumEntry> {
public:
    // The newest slot date, and 0 when none is after 0.
    int64_t latestDate() const;
};

} // namespace kren::client
