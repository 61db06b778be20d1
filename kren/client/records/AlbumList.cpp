/*
 * Answers two questions by scanning slots: whether one entry has a nonzero piece count, and which
 * date is newest across a whole list.
 */
#include "kren/client/records/AlbumList.h"

#include <algorithm>

namespace kren::client {

bool AlbumEntry::hasAnyPiece() const
{
    return std::any_of(slots.begin(), slots.end(), [](const AlbumSlot& slot) { return slot.piece != 0; });
}

int64_t AlbumList::latestDate() const
{
    int64_t latest = 0;
    for (const AlbumEntry& entry : *this) {
        for (const AlbumSlot& slot : entry.slots)
            latest = std::max(latest, slot.date);
    }
    return latest;
}

} // namespace kren::client
