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
// Threads: made and asked on the window thread during start-up.

#include "kren/platform/AppMutex.h"

namespace kren::platform::linux {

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

} // namespace kren::platform::linux
