#pragma once

// Sets or removes one environment variable for a scope and puts back what it
// was (or its absence) when the object goes.

#include <cstdlib>
#include <optional>
#include <string>

namespace qvtest {

class ScopedEnvironment {
public:
    // Nothing as the value removes the variable; an empty text sets it empty.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace qvtest
