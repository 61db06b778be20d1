// Command line parsing: any bytes must parse without fault, and a parsed
// command must survive writing and reading back when its fields can be
// written (no empty key, no zero byte inside a value or an argument).

#include "tov/Command.h"
#include "tov/PercentEscape.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool writable(const tov::Command& command)
{
    for (const auto& [key, value] : command.parameters()) {
        if (key.empty() || value.find('\0') != std::string::npos)
            return false;
    }
    for (const auto& argument : command.arguments()) {
        if (argument.find('\0') != std::string::npos)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)tov::percentUnescape(line.data(), line.size());

    tov::Command command;
    if (!command.parse(line) || !writable(command))
        return 0;
    (void)command.dataSize();
    (void)command.toString(false);

    tov::Command back;
    if (!back.parse(command.toString(true).c_str()))
        std::abort();
    if (back.id() != command.id() || back.number() != command.number()
        || back.arguments() != command.arguments() || back.parameters() != command.parameters())
        std::abort();
    return 0;
}
