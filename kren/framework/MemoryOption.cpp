/*
 * Holds all texts in one map under m_mutex and leaves keys, conversion and order to Option, which
 * calls back through readString and writeString. Field changes reach the map when a tick after
 * markDirty finds the timer due, or when save is called directly.
 */
#include "kren/framework/MemoryOption.h"

namespace kren::framework {

MemoryOption::MemoryOption(std::map<std::string, std::string, std::less<>> texts, SaveTimer::Now now)
    : m_timer(std::move(now))
    , m_texts(std::move(texts))
{
    // The virtual calls inside migrate reach this class's overrides, because the base and the map
    // are complete by now; the base constructor could not do this step.
    if (migrate(readString(kVersionKey)))
        writeString(kVersionKey, kCurrentVersion);
}

bool MemoryOption::save()
{
    m_timer.clear();
    const bool saved = Option::save();
    // Locked only after Option::save, whose writeString calls take this same non-recursive mutex;
    // locking earlier would deadlock.
    std::lock_guard lock(m_mutex);
    ++m_saveCount;
    return saved;
}

void MemoryOption::markDirty()
{
    m_timer.markDirty();
    std::lock_guard lock(m_mutex);
    ++m_dirtyCount;
}

void MemoryOption::tick()
{
    if (m_timer.takeDue())
        save();
}

void MemoryOption::writeString(std::string_view key, std::string_view text)
{
    std::lock_guard lock(m_mutex);
    m_texts.insert_or_assign(std::string(key), std::string(text));
    m_writeLog.emplace_back(key);
}

std::string MemoryOption::readString(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? std::string() : found->second;
}

std::map<std::string, std::string, std::less<>> MemoryOption::texts() const
{
    std::lock_guard lock(m_mutex);
    return m_texts;
}

std::vector<std::string> MemoryOption::writeLog() const
{
    std::lock_guard lock(m_mutex);
    return m_writeLog;
}

int MemoryOption::saveCount() const
{
    std::lock_guard lock(m_mutex);
    return m_saveCount;
}

int MemoryOption::dirtyCount() const
{
    std::lock_guard lock(m_mutex);
    return m_dirtyCount;
}

} // namespace kren::framework
