#pragma once

// Whole-file writes that a crash cannot half-do: the bytes go to a temporary
// file beside the target, are flushed to the disk, and the temporary file is
// renamed over the target. A reader (or the next start) sees either the old
// file or the new one, never a part of it. Also a read with a size cap for
// small files from outside.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kren::platform::gnulinux {

// Writes `bytes` as the file at `path` with access mode `mode` (the umask
// does not apply). The folder must exist. False when any step fails; the
// old file is then untouched and no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Creates the folder and its missing parents with `mode` (before the
// umask). True when the folder exists afterwards.
bool makeFolders(const std::string& path, mode_t mode);

// The file's bytes; nothing when it cannot be opened or read, or holds more
// than `maxBytes`.
std::optional<std::string> readFileCapped(const std::string& path, std::size_t maxBytes);

} // namespace kren::platform::gnulinux
