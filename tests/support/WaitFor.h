#pragma once

// Waits on a condition with a deadline instead of sleeping a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

// Polls `done` until it answers true or `deadline` passes; answers its last
// value. The poll interval is short so a passing test stays fast.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace qvtest
