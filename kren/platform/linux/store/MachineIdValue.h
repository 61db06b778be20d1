#pragma once

// Where the machine identifier lives in the file-backed registry: the setup
// tool writes it there and the game's system information reads it. The
// value is a GUID as 36 lower-case characters, groups 8-4-4-4-12, no braces.

#include <string_view>

namespace kren::platform::gnulinux {

inline constexpr std::string_view kMachineIdKey = "HKLM\\SOFTWARE\\vosk\\Quorvane";
// An older installation kept it here; the setup tool moves it over.
inline constexpr std::string_view kLegacyMachineIdKey = "HKLM\\SOFTWARE\\vosk\\Quorvne";
inline constexpr std::string_view kMachineIdValue = "MachineId";

} // namespace kren::platform::gnulinux
