#pragma once

// The settings store's file backend: every key is one text entry of the
// group "/vosk/Quorvane/" in the toolkit's file configuration, and the
// configuration is written to the settings file 500 ms after the last
// change. The file holds the account's security code, so it is written with
// mode 0600, and always whole: the toolkit's text goes to a temporary file,
// is flushed to the disk and renamed over the settings file, so a crash
// during a save leaves the old file or the new one.
//
// A settings file that cannot be read whole (unreadable, too big, or holding
// a NUL byte, where the toolkit's reader would stop) is moved aside to
// "<file>.damaged" (or "-2", "-3" ... when that name is taken), one line
// names it, and the backend starts from the defaults. A file that reads but
// is damaged (lines that are no setting, a last line cut short, text that is
// not UTF-8) gives its readable keys, one line says what was damaged, and a
// copy is kept aside before the next save rewrites it. Where the settings
// file cannot be moved aside, or is no file at all, the backend refuses
// every flush, so nothing of the player's file is lost.
//
// Threads: markDirty comes from the update and the window threads, tick and
// save from the update thread, setAccount's save from the web-service
// worker. The file configuration is guarded by one lock and whole saves by
// another, so two saves never interleave.

#include "kren/framework/Option.h"
#include "kren/framework/SaveTimer.h"

#include <memory>
#include <mutex>
#include <string>

class wxFileConfig;

namespace kren::platform::wx {

class Option : public framework::Option {
public:
    // Reads the settings file at `filePath` (absolute; a missing file is an
    // empty configuration), makes its folder and migrates the texts; call
    // load after it. Nothing is written to the disk here.
    explicit Option(std::string filePath, framework::SaveTimer::Now now = &framework::SaveTimer::Clock::now);
    ~Option() override;

    // Clears the dirty mark, writes every key, then flushes; false when the
    // flush failed.
    bool save() override;
    void markDirty() override;
    void tick() override;
    void writeString(std::string_view key, std::string_view text) override;
    std::string readString(std::string_view key) override;

    // Writes the configuration to the settings file; false on failure.
    bool flush();
    const std::string& filePath() const { return m_filePath; }

    // The file configuration's group of every key.
    static constexpr std::string_view kGroup = "/vosk/Quorvane/";

private:
    std::string m_filePath;
    framework::SaveTimer m_timer;
    std::mutex m_saveMutex; // one save at a time
    mutable std::mutex m_configMutex; // guards the three members below
    std::unique_ptr<wxFileConfig> m_config;
    bool m_changedSinceFlush = false;
    bool m_mayFlush = true; // false when the file on disk could not be read
};

} // namespace kren::platform::wx
