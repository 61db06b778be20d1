#pragma once

// The single-instance lock over flock: an exclusive, non-blocking lock on
// <folder>/<name>.lock, which the kernel releases when the holder ends, also
// when it is killed. The name must be a plain file name (no "/", not "." or
// ".."); a lock that cannot be taken for any reason other than another
// holder answers false, so start-up goes on as a first instance.
//
// The lock file is opened close-on-exec, so programs the game starts do not
// keep the lock after it ends.
//
// The lock lives in the settings folder. When that folder cannot be written
// (or made), the lock moves to the runtime folder ($XDG_RUNTIME_DIR, else a
// private folder of the user's below /tmp), so a second instance is still
// refused; makeAppMutex says so in one log line.
//
// Threads: made and asked on the window thread during start-up.

#include "kren/platform/AppMutex.h"

#include <string>
#include <sys/types.h>

namespace kren::platform::gnulinux {

// Where the lock of a start goes.
struct LockPlace {
    std::string folder; // empty when no usable folder was found
    bool settingsWritable = false; // the settings folder could be made and written
};

// The settings folder when it can be made and written; else `runtimeFolder`
// when it is an absolute path to a folder; else `fallbackBase` followed by
// "/vosk-Quorvane-<uid>", made with mode 0700 and used only when it is a
// real folder (not a link) owned by `uid` that no one else may enter.
LockPlace chooseLockPlace(const std::string& settingsFolder, const std::string& runtimeFolder,
    const std::string& fallbackBase, uid_t uid);

class AppMutex : public platform::AppMutex {
public:
    // Locks <folder>/<name>.lock; `folder` is made when missing.
    AppMutex(std::string name, const std::string& folder);
    ~AppMutex() override;

    bool alreadyExists() const override { return m_alreadyExists; }
    // Whether this object holds the lock.
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1; // the locked file, -1 when not held
    bool m_alreadyExists = false;
};

} // namespace kren::platform::gnulinux
