#pragma once

// Ends a measured child program: asked to stop, then killed if it has not
// gone within five seconds, and reaped either way.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

inline void stopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
