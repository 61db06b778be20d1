/*
 * Answers questions about the machine from a cache that is filled on demand. The first fact() call
 * runs collect(), which reads all the fact files in one go; the getters of SystemInfo then look up
 * single keys. machineId() has its own once flag and goes through Registry, so asking for the
 * identifier does not read the fact files, nor the other way round. The key texts in collect() and
 * in the getters must agree exactly, because an unknown key gives an empty text and no error.
 */
#include "kren/platform/linux/SystemInfo.h"

#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/FactText.h"
#include "kren/platform/linux/store/MachineIdValue.h"
#include "kren/platform/linux/store/Registry.h"

#include <sys/utsname.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kren::platform::gnulinux {
namespace {

// The fact files are a few kilobytes; /proc/cpuinfo of a big machine some
// hundred.
constexpr std::size_t kMaxFactFileBytes = 4u << 20;
// The setup tool's value, read as the system reads it into 512 bytes.
constexpr std::size_t kMachineIdBuffer = 512;

std::string readFact(const std::string& root, const char* relative)
{
    // Accepts a root with or without its final slash: "/" gives "/proc/meminfo" and "/tmp/tree"
    // gives "/tmp/tree/proc/meminfo".
    std::string path = root;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += relative;
    return std::string(trimFactText(readFileCapped(path, kMaxFactFileBytes).value_or(std::string())));
}

// MemTotal's "<n> kB" as a decimal count of bytes; empty when unreadable.
std::string memoryBytes(const std::string& memTotal)
{
    // from_chars stops at the first character that is not a digit, so "16384256 kB" reads as
    // 16384256 and the unit is ignored. The shift by 10 multiplies by 1024, here to 16777478144; a
    // count above UINT64_MAX >> 10 would lose its top bits and gives the empty text.
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(memTotal.data(), memTotal.data() + memTotal.size(), kilobytes);
    if (error != std::errc() || end == memTotal.data() || kilobytes > (UINT64_MAX >> 10))
        return {};
    return std::to_string(kilobytes << 10);
}

} // namespace

FactSources FactSources::system()
{
    FactSources sources;
    sources.registryRoot = Registry::defaultRoot();
    utsname name {};
    // When uname fails, machine stays empty and collect() stores no architecture.
    if (::uname(&name) == 0)
        sources.machine = name.machine;
    return sources;
}

FactCache::FactCache(FactSources sources)
    : m_sources(std::move(sources))
{
}

const std::shared_ptr<FactCache>& FactCache::process()
{
    // The language makes the first initialisation of a local static thread-safe, so threads that
    // race here still get the same cache.
    static const std::shared_ptr<FactCache> cache = std::make_shared<FactCache>(FactSources::system());
    return cache;
}

void FactCache::collect()
{
    const std::string& root = m_sources.fileRoot;
    // Empty values are not stored, since fact() answers a missing key with the empty text anyway.
    const auto put = [this](const char* key, std::string value) {
        if (!value.empty())
            m_facts.emplace(key, std::move(value));
    };
    put("pc_Manufacturer", readFact(root, "sys/class/dmi/id/sys_vendor"));
    put("pc_Model", readFact(root, "sys/class/dmi/id/product_name"));
    put("pc_SystemFamily", readFact(root, "sys/class/dmi/id/product_family"));
    put("pc_TotalPhysicalMemory", memoryBytes(factField(readFact(root, "proc/meminfo"), "MemTotal")));
    put("cpu_Name", factField(readFact(root, "proc/cpuinfo"), "model name"));

    // The copy below usr/lib is read only when the one below etc is missing or blank.
    std::string osRelease = readFact(root, "etc/os-release");
    if (osRelease.empty())
        osRelease = readFact(root, "usr/lib/os-release");
    std::string caption = osReleaseValue(osRelease, "PRETTY_NAME");
    if (caption.empty())
        caption = osReleaseValue(osRelease, "NAME");
    put("os_Caption", std::move(caption));
    put("os_OSArchitecture", m_sources.machine);
    put("os_Version", readFact(root, "proc/sys/kernel/osrelease"));
}

std::string FactCache::fact(const std::string& key)
{
    // Callers that arrive during collect() wait for it to finish. From then on the map is not
    // changed, so the lookup below needs no lock.
    std::call_once(m_collected, [this] { collect(); });
    const auto found = m_facts.find(key);
    return found == m_facts.end() ? std::string() : found->second;
}

std::string FactCache::machineId()
{
    std::call_once(m_machineIdRead, [this] {
        const Registry registry(m_sources.registryRoot);
        // The length is tested before the cut at the zero byte: 511 bytes pass, while 512 are
        // dropped even if a zero stands early among them. Without a zero, find gives npos and
        // substr keeps the whole text.
        std::string value = registry.readString(kMachineIdKey, kMachineIdValue).value_or(std::string());
        // What does not fit the system's buffer with its terminator is not
        // read at all; the text ends at its first zero byte.
        if (value.size() >= kMachineIdBuffer)
            value.clear();
        m_machineId = value.substr(0, value.find('\0'));
    });
    return m_machineId;
}

SystemInfo::SystemInfo(std::shared_ptr<FactCache> cache)
    : m_cache(std::move(cache))
{
}

std::string SystemInfo::platformName()
{
    return "Linux";
}

std::string SystemInfo::machineId()
{
    return m_cache->machineId();
}

std::string SystemInfo::manufacturer()
{
    return m_cache->fact("pc_Manufacturer");
}

std::string SystemInfo::systemFamily()
{
    return m_cache->fact("pc_SystemFamily");
}

std::string SystemInfo::model()
{
    return m_cache->fact("pc_Model");
}

std::string SystemInfo::osName()
{
    // The word between the two facts is added even when they are missing, so with neither found
    // the answer is " Version " and not the empty text.
    return m_cache->fact("os_Caption") + " Version " + m_cache->fact("os_Version");
}

std::string SystemInfo::osArchitecture()
{
    return m_cache->fact("os_OSArchitecture");
}

std::string SystemInfo::cpuName()
{
    return m_cache->fact("cpu_Name");
}

std::string SystemInfo::totalMemory()
{
    const std::string bytes = m_cache->fact("pc_TotalPhysicalMemory");
    if (bytes.empty())
        return {};
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end == bytes.data() || !std::isfinite(value))
        value = 0.0;
    // to_chars, unlike printf, writes a point whatever the locale says.
    char text[400];
    // Dividing by 2^30 turns 16777478144 bytes into "15.6". A finite double has at most 309 digits
    // before the point, so the buffer holds any value that gets this far.
    const auto written
        = std::to_chars(text, text + sizeof text, value / 1073741824.0, std::chars_format::fixed, 1);
    if (written.ec != std::errc())
        return "0.0 GB";
    return std::string(text, written.ptr) + " GB";
}

} // namespace kren::platform::gnulinux

namespace kren::platform {

std::shared_ptr<SystemInfo> makeSystemInfo()
{
    // The default constructor argument hands over the process's cache, so objects made here share
    // one set of facts.
    return std::make_shared<gnulinux::SystemInfo>();
}

} // namespace kren::platform
