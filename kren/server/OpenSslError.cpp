/*
 * Takes errors off OpenSSL's per-thread queue, oldest first, printing them to standard error and
 * keeping the last one printed.
 */
#include "kren/server/OpenSslError.h"

#include "tov/FormatTime.h"

#include <openssl/err.h>

#include <cstdio>

namespace kren::server {

void OpenSslError::clear()
{
    m_code = 0;
    m_text.clear();
    m_step.clear();
}

bool OpenSslError::report(const std::string& step)
{
    m_step = step;
    m_text.clear();
    bool any = false;
    unsigned long previous = 0;
    while (const unsigned long code = ERR_get_error()) {
        // The same code twice in a row ends the loop; the repeat has already left the queue and
        // isn't printed.
        if (any && code == previous)
            break;
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        m_code = code;
        m_text = text;
        std::fprintf(stderr, "%s %s Error(%lu) - %s ... in %s\n", tov::formatTime("%F %T").c_str(),
            m_label.c_str(), code, text, step.c_str());
        previous = code;
        any = true;
    }
    return any;
}

} // namespace kren::server
