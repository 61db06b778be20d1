#pragma once

// Reads the server's group text, one item at a time: "(...)" and "<...>"
// list the own tiles of a new group, "[...]" names a triplet that becomes a
// quad, and tiles outside brackets are the seat's whole concealed hand. The
// reader never looks past the end of the text; a bracket that never closes,
// or one that lists no tile or more than four, ends the reading as a fault.

#include "tov/mj/Tiles.h"

#include <cstddef>
#include <string_view>

namespace tov::mj {

class MeldText {
public:
    enum class ItemKind { Group, ExtendTriplet, Hand };

    struct Item {
        ItemKind kind = ItemKind::Group;
        Tiles tiles;
    };

    explicit MeldText(std::string_view text)
        : m_text(text)
    {
    }

    // Reads the next item; false at the end of the text, or when what
    // follows is not an item (see failed()).
    bool next(Item& item);
    // Reading stopped before the end of the text.
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t kMaxGroupTiles = 4;

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace tov::mj
