#pragma once

// The application identifier: the name of the settings file and of the
// single-instance lock.

#include <string_view>

namespace kren::framework {

inline constexpr std::string_view kApplicationId = "com.vosk.Quorvane";

} // namespace kren::framework
