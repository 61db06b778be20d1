#pragma once

// The one place where an engine path (UTF-8, '/') becomes the path handed to
// the operating system. On Linux the bytes are used as they are, but only
// after a strict check: text that is not valid UTF-8, that holds a NUL byte or
// that does not fit the buffer yields no path, so the operation that follows
// fails instead of touching a different file.

#include <cstddef>
#include <string_view>

namespace zek::file {

// Buffer size the file functions use for a path (the system's path limit).
inline constexpr std::size_t kNativePathCapacity = 4096;

// Copies `path` into `buffer` (terminated) and answers the buffer; answers
// null, with the buffer set to the empty text, when the path is empty, not
// strictly valid UTF-8, holds a NUL byte or needs more than `capacity` bytes.
const char* toNativePath(std::string_view path, char* buffer, std::size_t capacity);

} // namespace zek::file
