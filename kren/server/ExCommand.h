#pragma once

// A named game-server message: the library command "_ex_" (id 39), number 0,
// with the message name as its first argument.

#include "tov/Command.h"

#include <string_view>

namespace kren::server {

tov::Command makeExCommand(std::string_view name);

// Whether `command` is the named message `name` ("_ex_" with that first argument).
bool isExCommand(const tov::Command& command, std::string_view name);

// A flag parameter is set only when present with the value "true"; absent
// or any other value counts as not set.
bool hasFlag(const tov::Command& command, std::string_view key);

} // namespace kren::server
