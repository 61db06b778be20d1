/*
 * Gives the machine a lasting identifier in the registry, preferring one already stored to a new
 * one. A current identifier wins, a legacy one is moved to the current key, and only when both are
 * absent is a new one requested. Reads and the GUID maker report failure as an empty string, which
 * is treated as having no identifier.
 */
#include "MachineId.h"

#include "kren/platform/linux/store/MachineIdValue.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace vosk::tools::machineid {
namespace {

using kren::platform::gnulinux::kLegacyMachineIdKey;
using kren::platform::gnulinux::kMachineIdKey;
using kren::platform::gnulinux::kMachineIdValue;

constexpr std::size_t kReadBufferBytes = 1024;

} // namespace

std::string readMachineId(const kren::platform::gnulinux::Registry& registry, std::string_view key)
{
    std::string value = registry.readString(key, kMachineIdValue).value_or(std::string());
    // The longest accepted value is 1023 bytes; a longer one reads as absent, just like a missing
    // or empty one.
    if (value.size() >= kReadBufferBytes)
        return {};
    return value;
}

bool writeMachineId(const kren::platform::gnulinux::Registry& registry, const std::string& text)
{
    return registry.writeString(kMachineIdKey, kMachineIdValue, text);
}

bool deleteLegacyKey(const kren::platform::gnulinux::Registry& registry)
{
    return registry.deleteKey(kLegacyMachineIdKey);
}

std::string newGuidString()
{
    std::array<std::uint8_t, 16> bytes {};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // continues from what is already filled.
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        filled += static_cast<std::size_t>(got);
    }
    // A random GUID: version 4, variant 10xx.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // For example, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    // 32 digits, 4 hyphens and the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
        bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return std::string(text, 36);
}

bool ensureMachineId(
    const kren::platform::gnulinux::Registry& registry, const std::function<std::string()>& newIdentifier)
{
    const std::string legacy = readMachineId(registry, kLegacyMachineIdKey);
    if (!readMachineId(registry, kMachineIdKey).empty()) {
        if (!legacy.empty())
            deleteLegacyKey(registry);
        return true;
    }
    // The generator is not called when a legacy value exists, so the machine keeps its identity.
    const std::string value = legacy.empty() ? newIdentifier() : legacy;
    // An empty identifier is no identifier: storing one would leave the
    // machine without a lasting name while reporting success.
    if (value.empty()) {
        std::fprintf(stderr, "QuorvaneSetupMachineId: no machine identifier could be made\n");
        return false;
    }
    if (!writeMachineId(registry, value)) {
        std::fprintf(stderr, "QuorvaneSetupMachineId: cannot store the machine identifier below %s\n",
            registry.root().c_str());
        return false;
    }
    // Deleting comes after the successful write, so a failed write cannot lose the only copy. If
    // the deletion fails, the next call finds both values and tries again.
    if (!legacy.empty())
        deleteLegacyKey(registry);
    return true;
}

} // namespace vosk::tools::machineid
