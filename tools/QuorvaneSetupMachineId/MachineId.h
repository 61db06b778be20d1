#pragma once

// The machine identifier in the file-backed registry: kept when present,
// taken over from the legacy key of an older installation, or else made
// anew. The registry (its root) and the source of new identifiers come from
// the caller.

#include "kren/platform/linux/store/Registry.h"

#include <functional>
#include <string>
#include <string_view>

namespace vosk::tools::machineid {

// The value under `key`; empty when the key or value is missing, or it is
// 1024 bytes or longer.
std::string readMachineId(const kren::platform::gnulinux::Registry& registry, std::string_view key);
// Creates the key when needed and stores the value; true when stored.
bool writeMachineId(const kren::platform::gnulinux::Registry& registry, const std::string& text);
// Deletes the legacy key itself (not when it has sub-keys).
bool deleteLegacyKey(const kren::platform::gnulinux::Registry& registry);

// A new random GUID as 36 lower-case characters, 8-4-4-4-12, no braces;
// empty when the system gives no random bytes.
std::string newGuidString();

// Keeps, migrates or creates the identifier. False when nothing could be
// stored: the write failed, or no new identifier could be made. The legacy
// key is deleted only once the current value is in place.
bool ensureMachineId(const kren::platform::gnulinux::Registry& registry,
    const std::function<std::string()>& newIdentifier = newGuidString);

} // namespace vosk::tools::machineid
