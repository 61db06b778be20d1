#pragma once

// Facts about the machine as UTF-8 texts, for the web-service login and the
// inquiry and report forms. Every answer is the empty text when the fact is
// not available.
//
// Threads: asked from the update thread and the web-service worker.

#include <memory>
#include <string>

namespace kren::platform {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    virtual std::string platformName() = 0;
    // The identifier the setup tool stored for this machine.
    virtual std::string machineId() = 0;
    virtual std::string manufacturer() = 0;
    virtual std::string systemFamily() = 0;
    virtual std::string model() = 0;
    virtual std::string osName() = 0;
    virtual std::string osArchitecture() = 0;
    virtual std::string cpuName() = 0;
    // Installed memory in gigabytes, as "16.0 GB".
    virtual std::string totalMemory() = 0;
};

// The platform's system information. Making it has no side effect; the facts
// are gathered on the first question, once per process.
std::shared_ptr<SystemInfo> makeSystemInfo();

} // namespace kren::platform
