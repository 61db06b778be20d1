#pragma once

// The path and text helpers the launcher's own steps need, on Linux: "/" is
// the separator. The data folder follows the XDG base directories:
// $XDG_DATA_HOME/vosk/Quorvane, by default ~/.local/share/vosk/Quorvane.

#include <string>

namespace launcher {

// a, with a "/" appended when a is not empty and does not end in one.
std::string withTrailingSeparator(const std::string& a);
// withTrailingSeparator(a) + b.
std::string joinPath(const std::string& a, const std::string& b);
// The path up to and including its last "/" (a final "/" passed over);
// empty when there is none or it is the first character.
std::string directoryPart(const std::string& path);
// The text after the last "/"; empty when the path ends in one.
std::string fileNamePart(const std::string& path);

// The folder of the running program, ending in "/"; empty when unknown.
std::string moduleDirectory();
// The text with every %NAME% replaced by the environment's value; a name
// that is not set is left as written, as is a lone "%".
std::string expandEnvironment(const std::string& text);

} // namespace launcher
