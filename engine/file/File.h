#pragma once

// A file opened through the C runtime (fopen on a strictly checked UTF-8
// path). It reads and writes, but keeps the Stream defaults for seek, tell
// and eof: callers read a File by asking for a known length (see readAll).

#include "engine/file/Stream.h"

#include <cstdio>
#include <string_view>

namespace zek::file {

class File : public Stream {
public:
    // Opens `path` with the stdio `mode` ("rb", "wb", ...).
    File(std::string_view path, const char* mode);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint32_t read(void* destination, std::uint32_t length) override;
    std::uint32_t write(const void* source, std::uint32_t length) override;

    bool isOpen() const { return m_handle != nullptr; }
    // errno of a failed open, otherwise 0.
    int error() const { return m_error; }

private:
    std::FILE* m_handle = nullptr; // null when opening failed
    int m_error = 0; // errno after a failed open
};

} // namespace zek::file
