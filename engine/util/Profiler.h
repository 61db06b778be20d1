#pragma once
// Named timers for the steps of a frame: `begin` and `end` around a step
// accumulate its total, minimum, maximum and count. Any thread; one mutex.

#include "engine/util/Stopwatch.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zek::util {

class Profiler {
public:
    struct Entry {
        Stopwatch stopwatch;
        double total = 0.0; // seconds
        double minimum = 0.0; // seconds
        double maximum = 0.0; // seconds
        int32_t count = 0;
    };

    void begin(const std::string& name);
    void end(const std::string& name);
    // A copy of the entry; an empty one for an unknown name.
    Entry entry(const std::string& name) const;

    // Clock for entries made from now on. Tests only.
    void setClock(Stopwatch::Clock clock, void* state);

private:
    Entry& find(const std::string& name);

    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    Stopwatch::Clock m_clock = &Stopwatch::steadyMilliseconds;
    void* m_clockState = nullptr;
};

} // namespace zek::util
