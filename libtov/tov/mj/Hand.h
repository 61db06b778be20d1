#pragma once

// What a seat holds: concealed tiles, groups on the table and discards. The
// seat class (`Player`) changes them as the server reports the hand; readers
// (battle screen, computer players) only look.

#include "tov/mj/DiscardRecord.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/Tiles.h"

#include <memory>
#include <vector>

namespace tov::mj {

class Hand {
public:
    using Groups = std::vector<std::shared_ptr<Mentsu>>;
    using Discards = std::vector<std::shared_ptr<DiscardRecord>>;

    // Hidden tiles stand for another seat's unknown concealed tiles.
    const Tiles& concealed() const { return m_concealed; }
    // Called groups (with a called tile) and closed quads (without).
    const Groups& groups() const { return m_groups; }
    const Discards& discards() const { return m_discards; }

protected:
    Hand() = default;
    ~Hand() = default;

    Tiles m_concealed;
    Groups m_groups;
    Discards m_discards;
};

} // namespace tov::mj
