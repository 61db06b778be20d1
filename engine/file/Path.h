#pragma once

// Functions that take engine paths apart. They work on bytes, return new
// texts and never touch the disk. Engine paths use '/'; '\' is accepted on
// input and turned into '/' where a function normalises.

#include <string>
#include <string_view>

namespace zek::file {

// A copy with every '\' replaced by '/'.
std::string normalizeSeparators(std::string_view text);
// The same for a C string; null gives the empty text.
std::string normalizeSeparators(const char* text);

// `a` followed directly by `b`, normalised. No separator is inserted, so `a`
// must end with "/" when one is wanted.
std::string joinPath(std::string_view a, std::string_view b);

// The normalised path up to (not including) its last '/'; empty without one.
std::string directoryOf(std::string_view path);

// The part after the last '/'; the whole text without one.
std::string fileNameOf(std::string_view path);

// The file name without its last extension: "a/b.c.bin" gives "b.c";
// ".hidden" gives the empty text.
std::string fileStem(std::string_view path);

// The normalised path from its last '.' on, the '.' included; empty without
// one. A '.' in a directory name counts: "a.d/file" gives ".d/file".
std::string extensionOf(std::string_view path);

} // namespace zek::file
