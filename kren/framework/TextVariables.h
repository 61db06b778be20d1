#pragma once
// Fills the variables of dialog texts: every "{name}" whose name the lookup knows is replaced, braces
// included, by its value. Scanning goes left to right and never looks into an inserted value; an
// unknown name (empty value) keeps its braces, and a "{" without a later "}" is left as it is.

#include <functional>
#include <string>
#include <string_view>

namespace kren::framework {

using TextVariableLookup = std::function<std::string(std::string_view name)>;

std::string expandTextVariables(std::string_view text, const TextVariableLookup& lookup);

} // namespace kren::framework
