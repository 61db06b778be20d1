#pragma once

// The single-instance lock: a system-wide lock named by the application
// identifier, held for the life of the object. The base answers that no
// other process held it; makeAppMutex gives the platform's lock.
//
// Threads: made and asked on the window thread during start-up.

#include <memory>
#include <string>
#include <string_view>

namespace kren::platform {

class AppMutex {
public:
    explicit AppMutex(std::string name)
        : m_name(std::move(name))
    {
    }
    virtual ~AppMutex() = default;
    AppMutex(const AppMutex&) = delete;
    AppMutex& operator=(const AppMutex&) = delete;

    // True when another process already held the lock when this one was
    // made.
    virtual bool alreadyExists() const { return false; }

    const std::string& name() const { return m_name; }

private:
    std::string m_name; // system-wide name of the lock
};

// The platform's lock of that name (the application identifier).
std::unique_ptr<AppMutex> makeAppMutex(std::string_view name);

} // namespace kren::platform
