#pragma once

// GL tests skip when no GL context can be made, as on a machine without a
// display; scripts/test, which starts Xvfb for them, sets QV_REQUIRE_GL=1 so
// that a context that cannot be made there fails the test instead of passing
// it as a skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qvtest {

inline bool glRequired()
{
    const char* value = std::getenv("QV_REQUIRE_GL");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

} // namespace qvtest

// Ends the test (or its SetUp) when `ok` is false: a failure where GL is
// required, a skip otherwise. A macro because it must return from its caller.
#define QV_NEED_GL_CONTEXT(ok)                                                                               \
    do {                                                                                                     \
        if (!(ok)) {                                                                                         \
            if (qvtest::glRequired()) {                                                                      \
                GTEST_FAIL() << "no GL context, and QV_REQUIRE_GL is set";                                   \
            } else {                                                                                         \
                GTEST_SKIP() << "no GL context on this display";                                             \
            }                                                                                                \
        }                                                                                                    \
    } while (false)
