#include "tov/mj/MeldText.h"

namespace tov::mj {

bool MeldText::next(Item& item)
{
    if (m_failed || m_pos >= m_text.size()) {
        return false;
    }
    const char opening = m_text[m_pos];
    item.tiles.clear();
    if (opening == '(' || opening == '<' || opening == '[') {
        const std::size_t start = m_pos + 1;
        const std::size_t read = item.tiles.parseAppend(m_text.substr(start));
        const std::size_t closing = start + read;
        // The character after the tiles closes the bracket; without one the
        // list may be cut short, so nothing of it is used.
        if (closing >= m_text.size() || item.tiles.empty() || item.tiles.size() > kMaxGroupTiles) {
            m_failed = true;
            return false;
        }
        item.kind = opening == '[' ? ItemKind::ExtendTriplet : ItemKind::Group;
        m_pos = closing + 1;
        return true;
    }
    const std::size_t read = item.tiles.parseAppend(m_text.substr(m_pos));
    if (read == 0) {
        m_failed = true;
        return false;
    }
    item.kind = ItemKind::Hand;
    m_pos += read;
    return true;
}

} // namespace tov::mj
