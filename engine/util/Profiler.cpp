/*
 * Times named steps with one stopwatch per name: begin discards a lap to start the interval, and
 * end adds the next lap to the entry's figures. The public methods lock the mutex, which is not
 * recursive, so find relies on its caller holding it.
 */
#include "engine/util/Profiler.h"

#include <algorithm>

namespace zek::util {

Profiler::Entry& Profiler::find(const std::string& name)
{
    auto [it, made] = m_entries.try_emplace(name);
    if (made) {
        it->second.stopwatch.setClock(m_clock, m_clockState);
    }
    return it->second;
}

void Profiler::setClock(Stopwatch::Clock clock, void* state)
{
    std::lock_guard lock(m_mutex);
    m_clock = clock;
    m_clockState = state;
}

void Profiler::begin(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    find(name).stopwatch.lap();
}

void Profiler::end(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = find(name);
    const double x = entry.stopwatch.lap().seconds();
    // The first sample sets all three figures; compared with the initial 0, the minimum would
    // never rise above it.
    if (entry.count == 0) {
        entry.total = entry.minimum = entry.maximum = x;
    } else {
        entry.total += x;
        entry.minimum = std::min(entry.minimum, x);
        entry.maximum = std::max(entry.maximum, x);
    }
    entry.count += 1;
}

Profiler::Entry Profiler::entry(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second : Entry {};
}

} // namespace zek::util
