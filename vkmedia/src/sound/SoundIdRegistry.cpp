/*
 * Keeps the listed objects packed in order of entry, so an array position tells which of two came
 * first. Entering appends, leaving closes the gap, and the two queries scan the entries before or
 * after the object's own slot. The shared lookup takes no lock, so its callers hold the mutex
 * first.
 */
#include "sound/SoundIdRegistry.h"

namespace vk::sound {

SoundIdRegistry& SoundIdRegistry::instance()
{
    static SoundIdRegistry registry;
    return registry;
}

int SoundIdRegistry::find(const void* object) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_entries[static_cast<std::size_t>(i)].object == object)
            return i;
    return -1;
}

void SoundIdRegistry::enter(const void* object, const SoundResourceId& id)
{
    std::lock_guard lock(m_mutex);
    // An object already listed keeps its first place and its first id.
    if (find(object) >= 0 || m_count >= kCapacity)
        return;
    m_entries[static_cast<std::size_t>(m_count++)] = Entry { object, id };
}

void SoundIdRegistry::leave(const void* object)
{
    std::lock_guard lock(m_mutex);
    const int at = find(object);
    if (at < 0)
        return;
    // Shifts instead of moving the last entry into the gap, since the order is what the queries
    // read: when the first of three leaves, the third still counts as later than the second.
    for (int i = at; i + 1 < m_count; ++i)
        m_entries[static_cast<std::size_t>(i)] = std::move(m_entries[static_cast<std::size_t>(i + 1)]);
    m_entries[static_cast<std::size_t>(--m_count)] = Entry {};
}

bool SoundIdRegistry::hasEarlier(const void* object, const SoundResourceId& id) const
{
    std::lock_guard lock(m_mutex);
    int end = find(object);
    if (end < 0)
        end = m_count;
    for (int i = 0; i < end; ++i)
        if (m_entries[static_cast<std::size_t>(i)].id == id)
            return true;
    return false;
}

bool SoundIdRegistry::hasLater(const void* object, const SoundResourceId& id) const
{
    std::lock_guard lock(m_mutex);
    const int at = find(object);
    if (at < 0)
        return false;
    for (int i = at + 1; i < m_count; ++i)
        if (m_entries[static_cast<std::size_t>(i)].id == id)
            return true;
    return false;
}

} // namespace vk::sound
