#pragma once

// Movie data callbacks over files kept in memory, for the movie tests: a name
// maps to bytes; handles read, seek and tell as stdio does. A file can be
// made to end early (reads answer 0 after a number of bytes) to stand for a
// file that shrinks while it is read.

#include "vkmedia/MovieDataCallbacks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vktest {

class MemoryFiles {
public:
    static MemoryFiles& instance()
    {
        static MemoryFiles files;
        return files;
    }

    void clear()
    {
        m_files.clear();
        m_readLimits.clear();
        opens.clear();
    }
    void add(const std::string& name, std::vector<std::uint8_t> bytes) { m_files[name] = std::move(bytes); }
    // Reads of name answer 0 once limit bytes were read through one handle.
    void limitReads(const std::string& name, int limit) { m_readLimits[name] = limit; }

    static vk::movie::MovieDataCallbacks callbacks()
    {
        vk::movie::MovieDataCallbacks c;
        c.read = &read;
        c.seek = &seek;
        c.open = &open;
        c.close = &close;
        c.tell = &tell;
        return c;
    }

    std::vector<std::string> opens; // every name asked for, in order

private:
    struct Handle {
        const std::vector<std::uint8_t>* bytes;
        long position = 0;
        long limit = -1;
        long served = 0;
    };

    static int read(void* buffer, int size, int count, void* h)
    {
        auto* handle = static_cast<Handle*>(h);
        long n = std::min<long>(
            static_cast<long>(size) * count, static_cast<long>(handle->bytes->size()) - handle->position);
        if (handle->limit >= 0)
            n = std::min(n, handle->limit - handle->served);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, handle->bytes->data() + handle->position, static_cast<std::size_t>(n));
        handle->position += n;
        handle->served += n;
        return static_cast<int>(n);
    }
    static int seek(void* h, int offset, int origin)
    {
        auto* handle = static_cast<Handle*>(h);
        const long base = origin == 0 ? 0
            : origin == 1             ? handle->position
                                      : static_cast<long>(handle->bytes->size());
        if (base + offset < 0)
            return -1;
        handle->position = base + offset;
        return 0;
    }
    static void* open(const char* path, const char*)
    {
        MemoryFiles& files = instance();
        files.opens.push_back(path);
        auto it = files.m_files.find(path);
        if (it == files.m_files.end())
            return nullptr;
        auto* handle = new Handle { &it->second };
        if (auto limit = files.m_readLimits.find(path); limit != files.m_readLimits.end())
            handle->limit = limit->second;
        return handle;
    }
    static int close(void* h)
    {
        delete static_cast<Handle*>(h);
        return 0;
    }
    static int tell(void* h) { return static_cast<int>(static_cast<Handle*>(h)->position); }

    std::map<std::string, std::vector<std::uint8_t>> m_files;
    std::map<std::string, int> m_readLimits;
};

} // namespace vktest
