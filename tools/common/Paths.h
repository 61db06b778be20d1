#pragma once

// Path and text helpers of the tools: the program's own folder, %NAME%
// expansion of option values, joining and splitting paths, folder creation,
// and the data folder and settings file that the report names.
//
// Paths are UTF-8 with "/" as the only separator. A path that starts with
// "/" has the root folder as its folder part.

#include <string>
#include <string_view>

namespace vosk::tools {

// The folder of the running program's file, ending in "/"; empty when the
// file name cannot be had.
std::string getModuleDirectory();

// The text with every %NAME% whose NAME is set in the environment replaced
// by its value; a reference to an unset name and a lone "%" stay as written.
// Empty when the result would be longer than kMaxExpandedBytes.
inline constexpr std::size_t kMaxExpandedBytes = 4096;
std::string expandEnvironment(std::string_view text);

// a with a "/" appended when a is not empty and does not end in one.
std::string withTrailingSeparator(std::string_view a);
// withTrailingSeparator(a) followed by b.
std::string joinPath(std::string_view a, std::string_view b);

// The path up to and including its last "/"; a final "/" is passed over and
// the one before it taken. Empty when there is no such separator.
std::string directoryPart(std::string_view path);
// The text after the last "/"; empty when the path ends in "/", the whole
// path when it has none.
std::string fileNamePart(std::string_view path);

// Creates the folder, and its missing parents from the outermost inward.
// True when it exists as a folder afterwards.
bool makeDirectories(const std::string& folder);
// makeDirectories of the file path's directoryPart.
bool makeParentDirectories(const std::string& filePath);

// The local data folder of the game, $XDG_DATA_HOME/vosk/Quorvane.
std::string getDataDirectory();
// The game's settings file, the same path the game's settings store uses.
std::string getSaveDataFile();
// getDataDirectory, "temp", "QuorvaneReport.txt".
std::string defaultReportPath();

} // namespace vosk::tools
