#pragma once

// Free functions that test, create, read and remove files by UTF-8 path.
// Every path goes through toNativePath first, so a path that is not valid
// UTF-8 fails the operation. None of them throws or logs.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zek::file {

// True when the path names an existing file or directory.
bool exists(std::string_view path);

// Creates the directory and any missing parents. True only when the directory
// itself was created by this call; an existing directory answers false.
bool makeDirectories(std::string_view path, int mode);

// Reads the whole file into `bytes`. False for a missing, empty, unreadable
// or short-read file; `bytes` is then left as it was.
bool readAll(std::string_view path, std::vector<std::uint8_t>& bytes);

// Deletes a file (not a directory).
bool remove(std::string_view path);

} // namespace zek::file
