#pragma once
// The tournament the login announces: its state, name, page, banner picture and closing date. The client
// holds one (or none); a reply naming the held tournament updates it in place.
//
// Threads: written by the web worker, read by the frame thread; the fields are read and written under the
// record's lock (`get` copies them).

#include <cstdint>
#include <mutex>
#include <string>

namespace kren::client {

class Tournament {
public:
    struct Fields {
        int32_t status = 0;
        std::string name;
        std::string url;
        std::string banner;
        int64_t limit = 0;
    };

    explicit Tournament(Fields fields)
        : m_fields(std::move(fields))
    {
    }

    Fields get() const
    {
        std::lock_guard guard(m_mutex);
        return m_fields;
    }
    void set(Fields fields)
    {
        std::lock_guard guard(m_mutex);
        m_fields = std::move(fields);
    }
    std::string name() const
    {
        std::lock_guard guard(m_mutex);
        return m_fields.name;
    }

private:
    mutable std::mutex m_mutex;
    Fields m_fields;
};

} // namespace kren::client
