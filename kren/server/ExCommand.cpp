/*
 * Builds and recognises named messages and reads their flags, so that callers needn't handle the
 * underlying command layout.
 */
#include "kren/server/ExCommand.h"

#include "kren/server/GameMessages.h"

#include <string>

namespace kren::server {

tov::Command makeExCommand(std::string_view name)
{
    tov::Command command(tov::kCmdEx, 0);
    command.addArgString(std::string(name));
    return command;
}

bool isExCommand(const tov::Command& command, std::string_view name)
{
    // The count is tested before getArg(0), so a command without arguments simply doesn't match.
    return command.id() == tov::kCmdEx && command.argCount() >= 1 && command.getArg(0) == name;
}

bool hasFlag(const tov::Command& command, std::string_view key)
{
    std::string value;
    return command.get(std::string(key), value) && value == word::kTrue;
}

} // namespace kren::server
