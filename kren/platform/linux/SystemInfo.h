#pragma once

// System information on Linux. The platform name is "Linux"; the machine
// identifier is the value "MachineId" of HKLM\SOFTWARE\vosk\Quorvane in the
// file-backed registry that the setup tool writes; the hardware facts come
// from /sys/class/dmi/id, /proc/cpuinfo and /proc/meminfo, the system's name
// from /etc/os-release and its version from the kernel release. A missing
// file gives the empty text.
//
// Every object shares one FactCache: the facts are read once per cache, on
// the first question that needs them, under std::call_once; the machine
// identifier is read once too, so a later change of the value is not seen.
// The process has one cache over the real files (makeSystemInfo); tests make
// their own over fixture trees.
//
// Threads: any thread may ask; the cache is filled once and then only read.

#include "kren/platform/SystemInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kren::platform::gnulinux {

struct FactSources {
    std::string fileRoot = "/"; // the folder that holds sys/, proc/ and etc/
    std::string registryRoot; // of the file-backed registry
    std::string machine; // the hardware name uname reports, e.g. x86_64

    // The real machine: "/", the registry's default root and uname's answer.
    static FactSources system();
};

class FactCache {
public:
    explicit FactCache(FactSources sources);

    // The collected fact of that key ("pc_Manufacturer", "cpu_Name", ...),
    // empty when it was not found.
    std::string fact(const std::string& key);
    std::string machineId();

    // The process's cache over the real machine.
    static const std::shared_ptr<FactCache>& process();

private:
    void collect();

    const FactSources m_sources;
    std::once_flag m_collected;
    std::map<std::string, std::string> m_facts; // written once, under m_collected
    std::once_flag m_machineIdRead;
    std::string m_machineId; // written once, under m_machineIdRead
};

class SystemInfo : public platform::SystemInfo {
public:
    explicit SystemInfo(std::shared_ptr<FactCache> cache = FactCache::process());

    std::string platformName() override;
    std::string machineId() override;
    std::string manufacturer() override;
    std::string systemFamily() override;
    std::string model() override;
    std::string osName() override;
    std::string osArchitecture() override;
    std::string cpuName() override;
    std::string totalMemory() override;

private:
    std::shared_ptr<FactCache> m_cache;
};

} // namespace kren::platform::gnulinux
