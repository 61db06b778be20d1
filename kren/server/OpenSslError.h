#pragma once

// The last OpenSSL failure of a cipher helper, and the one line per queued
// OpenSSL error it writes to standard error: "%F %T <label> Error(<code>) -
// <text> ... in <step>". The lines carry OpenSSL's texts only, never key
// material.

#include <string>

namespace kren::server {

class OpenSslError {
public:
    explicit OpenSslError(std::string label)
        : m_label(std::move(label))
    {
    }

    void clear();
    // Drains the error queue, reporting each error under `step`; true when
    // there was at least one.
    bool report(const std::string& step);

    unsigned long code() const { return m_code; }
    const std::string& text() const { return m_text; }
    const std::string& step() const { return m_step; }

private:
    std::string m_label; // "AES" or "RSA"
    unsigned long m_code = 0;
    std::string m_text;
    std::string m_step;
};

} // namespace kren::server
