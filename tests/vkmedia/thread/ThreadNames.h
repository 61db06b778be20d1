#pragma once

// The names of this process's threads, as the kernel reports them.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vktest {

inline std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

inline int countThreadsNamed(const std::string& name)
{
    int n = 0;
    for (const auto& each : threadNames())
        n += each == name;
    return n;
}

} // namespace vktest
