#pragma once

// Where a video clip reads its movie bytes from. Implemented by the movie
// data sources (callbacks or memory); a video clip owns its source and uses it
// from one thread at a time (the loading thread, then the decode thread).

#include <string>

namespace vk::theora {

class TheoraDataSource {
public:
    virtual ~TheoraDataSource() = default;
    // Up to n bytes into buffer; the number read, 0 at the end or on failure.
    virtual int read(void* buffer, int n) = 0;
    // The source's name (the movie path), used in log lines.
    virtual std::string repr() = 0;
    // Moves to an absolute position.
    virtual void seek(int position) = 0;
    // Total bytes.
    virtual int size() = 0;
    virtual int tell() = 0;
    virtual void close() = 0;
};

} // namespace vk::theora
