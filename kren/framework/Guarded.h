#pragma once

// A value that several threads read and replace whole, such as a text
// setting that the web-service worker writes while the update thread reads
// it. Reads hand out copies; nobody gets a reference into the guarded value.

#include <mutex>
#include <utility>

namespace kren::framework {

template<typename T> class Guarded {
public:
    Guarded() = default;
    Guarded(T value)
        : m_value(std::move(value))
    {
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    operator T() const { return get(); }
    Guarded& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};

} // namespace kren::framework
