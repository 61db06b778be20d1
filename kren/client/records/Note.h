#pragma once
// One notice of the player's two message lists (notes and prior notes) and the notebook of one reply.
// A note's flags are fixed when it is made, from its kind code (priority) and the date up to which the
// player has seen the list: unread, and which action the note window offers (open a game, a player, a
// page).
//
// Threads: made on the web worker, handed over in an event and only read afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::client {

class Note {
public:
    static constexpr uint32_t kUnread = 0x1;
    static constexpr uint32_t kGameAction = 0x2;
    static constexpr uint32_t kPlayerAction = 0x4;
    static constexpr uint32_t kParamAction = 0x8;

    // `reference`: the date up to which the player has seen the list.
    Note(int64_t reference, int64_t date, int32_t priority, std::string brief, std::string detail,
        std::string content, std::string gameId, std::string param);

    bool isUnread() const { return (flags & kUnread) != 0; }
    bool hasDetail() const { return !detail.empty(); }
    bool hasAction() const { return hasDetail() || (flags & kActions) != 0; }
    bool hasActionWithoutDetail() const { return !hasDetail() && (flags & kActions) != 0; }

    const int64_t date;
    const int32_t priority;
    const std::string brief;
    const std::string detail;
    const std::string content;
    const std::string gameId;
    const std::string param;
    const uint32_t flags;

private:
    static constexpr uint32_t kActions = kGameAction | kPlayerAction | kParamAction;
};

class Notebook : public std::vector<std::shared_ptr<Note>> {
public:
    // The newest date of the notes, 0 without notes; stored as the list's new marker.
    int64_t getLatestDate() const;
};

} // namespace kren::client
