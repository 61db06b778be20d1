#pragma once

// A settings store that keeps its texts in memory: the store's own logic
// (defaults, save order, migration, the timed save) without a settings file,
// for tests of the store and of the code that uses it.
//
// Threads: as the store; the text map and the counters take one lock.

#include "kren/framework/Option.h"
#include "kren/framework/SaveTimer.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kren::framework {

class MemoryOption : public Option {
public:
    using Texts = std::map<std::string, std::string, std::less<>>;

    // `texts` is the starting content, as a settings file would hold it. Like
    // the file backend, construction runs the migration; call load after it.
    explicit MemoryOption(std::map<std::string, std::string, std::less<>> texts = {},
        SaveTimer::Now now = &SaveTimer::Clock::now);

    bool save() override;
    void markDirty() override;
    void tick() override;
    void writeString(std::string_view key, std::string_view text) override;
    std::string readString(std::string_view key) override;

    std::map<std::string, std::string, std::less<>> texts() const;
    // The key of every writeString so far, in order.
    std::vector<std::string> writeLog() const;
    int saveCount() const;
    int dirtyCount() const;
    bool isDirty() const { return m_timer.isDirty(); }

private:
    SaveTimer m_timer;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_texts;
    std::vector<std::string> m_writeLog;
    int m_saveCount = 0;
    int m_dirtyCount = 0;
};

} // namespace kren::framework
