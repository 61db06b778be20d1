#pragma once

// Reading the text of the system's fact files: /etc/os-release (KEY=value
// lines, values perhaps quoted) and the "key : value" lines of /proc/cpuinfo
// and /proc/meminfo. Shared by the game's system information and the tools'
// report, so that both read a machine the same way. Parsing only: the files
// are read by the callers, with their own size caps.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kren::platform::gnulinux {

// The text without the blanks fact files pad with (space, tab, CR, LF, NUL) at either end.
std::string_view trimFactText(std::string_view text);

// The lines of `text` without their line feeds, as views into it (which must outlive them); a text
// ending in a line feed has no empty last line.
std::vector<std::string_view> factLines(std::string_view text);

// A "key : value" line as its trimmed key and value; both empty when the line has no colon.
std::pair<std::string, std::string> factKeyValue(std::string_view line);

// The value of the first "name : value" line whose key is `name`; empty when none has it.
std::string factField(std::string_view text, std::string_view name);

// The value of the first KEY=value line of an os-release text; a value quoted with matching " or '
// loses its quotes, and inside double quotes a backslash takes the next character as it is. Empty
// when no line has the key.
std::string osReleaseValue(std::string_view text, std::string_view key);

} // namespace kren::platform::gnulinux
