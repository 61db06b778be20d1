#pragma once

// The five file operations through which every movie byte and every
// companion sound byte is read. The defaults are the C library's stdio
// functions; the game installs its own with MovieManager::setDataCallbacks.

namespace vk::movie {

struct MovieDataCallbacks {
    // Reads up to size * count bytes; answers the amount read (callers pass size 1).
    int (*read)(void* buffer, int size, int count, void* handle) = nullptr;
    // origin 0 from the start, 1 from the current position, 2 from the end.
    int (*seek)(void* handle, int offset, int origin) = nullptr;
    // A handle or null; mode is always "rb".
    void* (*open)(const char* path, const char* mode) = nullptr;
    int (*close)(void* handle) = nullptr;
    // The current position in bytes.
    int (*tell)(void* handle) = nullptr;
};

} // namespace vk::movie
