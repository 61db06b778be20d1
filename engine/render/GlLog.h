#pragma once
// One line to standard error with the engine's "%F %T" time stamp, for GL failures
// that the renderer reports but does not act on (compile and link logs).

#include <string_view>

namespace zek::render {

void logGlFailure(std::string_view what, std::string_view detail);

} // namespace zek::render
