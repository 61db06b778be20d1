/*
 * Circular queue in which one slot always stays empty: equal positions mean that nothing waits,
 * and a write position just behind the read position means full.
 */
#include "movie/MovieCommandRing.h"

namespace vk::movie {

bool MovieCommandRing::post(int command, int clipIndex, int argument)
{
    // After slot 29 the position wraps to 0.
    const auto next = static_cast<std::uint16_t>((m_write + 1) % kEntries);
    if (next == m_read)
        return false;
    m_entries[m_write] = MovieCommand { command, clipIndex, argument };
    m_write = next;
    ++m_count;
    return true;
}

bool MovieCommandRing::take(MovieCommand& out)
{
    if (m_read == m_write)
        return false;
    out = m_entries[m_read];
    m_read = static_cast<std::uint16_t>((m_read + 1) % kEntries);
    --m_count;
    return true;
}

} // namespace vk::movie
