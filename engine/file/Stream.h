#pragma once

// The engine's abstract byte stream: every loader reads through one. It holds
// no data of its own; each operation has a harmless default so a stream only
// overrides what it supports.

#include <cstdint>

namespace zek::file {

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = default;
    Stream& operator=(const Stream&) = default;

    // Copies up to `length` bytes into `destination`; answers the count copied.
    virtual std::uint32_t read(void* destination, std::uint32_t length);
    // Writes up to `length` bytes from `source`; answers the count written.
    virtual std::uint32_t write(const void* source, std::uint32_t length);
    // Moves to an absolute position; false when the stream cannot.
    virtual bool seek(std::uint32_t position);
    virtual std::uint32_t tell();
    virtual bool eof();
    virtual ~Stream();
};

} // namespace zek::file
