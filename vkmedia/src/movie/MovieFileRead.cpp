/*
 * Reads a file into a vector through the callbacks: it opens the file, seeks to the end to learn
 * the size, seeks back, then reads until that many bytes have come or a read gives none. Once the
 * open has succeeded, every outcome passes the close at the end.
 */
#include "movie/MovieFileRead.h"

#include <algorithm>
#include <new>

namespace vk::movie {

bool callbacksComplete(const MovieDataCallbacks& callbacks)
{
    return callbacks.read && callbacks.seek && callbacks.open && callbacks.close && callbacks.tell;
}

WholeFileRead readWholeFile(const MovieDataCallbacks& callbacks, const char* path, int limit,
    std::vector<std::uint8_t>& out, bool* whole)
{
    out.clear();
    if (whole)
        *whole = false;
    void* handle = callbacks.open(path, "rb");
    if (!handle)
        return WholeFileRead::Missing;
    callbacks.seek(handle, 0, 2);
    const int size = callbacks.tell(handle);
    callbacks.seek(handle, 0, 0);
    WholeFileRead result = WholeFileRead::Read;
    // A size of 0 or less takes neither branch: the result stays Read, with out empty and whole
    // false.
    if (size > limit) {
        result = WholeFileRead::TooLarge;
    } else if (size > 0) {
        try {
            out.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            result = WholeFileRead::OutOfMemory;
        }
        int got = 0;
        while (result == WholeFileRead::Read && got < size) {
            // With 60 of 100 bytes read, this asks for 40 at offset 60.
            const int n = callbacks.read(out.data() + got, 1, size - got, handle);
            if (n < 0)
                result = WholeFileRead::ReadFailed;
            // A short file ends the loop instead of spinning on reads of 0.
            if (n <= 0)
                break;
            // Keeps got within the buffer when a callback claims more than it was asked for.
            got += std::min(n, size - got);
        }
        // Cuts off the zero-filled tail that a short file leaves.
        out.resize(result == WholeFileRead::Read ? static_cast<std::size_t>(got) : 0);
        if (whole)
            *whole = result == WholeFileRead::Read && got == size;
    }
    callbacks.close(handle);
    return result;
}

const char* describe(WholeFileRead result)
{
    switch (result) {
    case WholeFileRead::Read:
        return "read";
    case WholeFileRead::Missing:
        return "no such file";
    case WholeFileRead::TooLarge:
        return "larger than the limit";
    case WholeFileRead::OutOfMemory:
        return "out of memory";
    case WholeFileRead::ReadFailed:
        return "a read failed";
    }
    return "unknown";
}

} // namespace vk::movie
