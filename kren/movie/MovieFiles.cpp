/*
 * Backs the movie library's file callbacks with standard input streams. Opening gives the library
 * an owning raw pointer as its handle; read, seek and tell cast it back, and closing deletes it,
 * so a handle must not be used after its close. The stream's error marks carry over between calls,
 * which is why reading and seeking clear them.
 */
#include "kren/movie/MovieFiles.h"

#include "engine/util/Utf8.h"

#include <climits>
#include <fstream>
#include <memory>

namespace kren::movie {

namespace {

std::ifstream* streamOf(void* handle)
{
    return static_cast<std::ifstream*>(handle);
}

int positionOf(std::ifstream& stream)
{
    const std::streamoff at = stream.tellg();
    // tellg answers -1 on failure; that and an offset too large for int both become 0.
    return at < 0 || at > INT_MAX ? 0 : static_cast<int>(at);
}

} // namespace

void* openMovieFile(const char* path, const char* /*mode*/)
{
    if (path == nullptr || !zek::util::isValidUtf8(path)) {
        return nullptr;
    }
    auto stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    if (!stream->good()) {
        return nullptr;
    }
    return stream.release();
}

int closeMovieFile(void* handle)
{
    delete streamOf(handle);
    return 0;
}

int readMovieFile(void* buffer, int size, int count, void* handle)
{
    std::ifstream* stream = streamOf(handle);
    if (stream == nullptr || buffer == nullptr || size <= 0 || count <= 0 || stream->bad()) {
        return 0;
    }
    // Multiplied in 64 bits: 65536 x 65536 would overflow int, but here it exceeds INT_MAX and is
    // refused before anything is read.
    const long long wanted = static_cast<long long>(size) * count;
    if (wanted > INT_MAX) {
        return 0;
    }
    // A read that meets the end sets the fail mark; the bytes it got still count.
    stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(wanted));
    const std::streamsize got = stream->gcount();
    // Without this, tellMovieFile would answer 0 after a read that met the end.
    if (stream->eof()) {
        stream->clear();
    }
    return static_cast<int>(got);
}

int seekMovieFile(void* handle, int offset, int origin)
{
    std::ifstream* stream = streamOf(handle);
    if (stream == nullptr) {
        return 0;
    }
    // A fail mark left by an earlier operation would make seekg do nothing.
    stream->clear();
    const auto direction = origin == 0 ? std::ios::beg : origin == 2 ? std::ios::end : std::ios::cur;
    stream->seekg(offset, direction);
    if (stream->fail()) {
        stream->clear();
        return 0;
    }
    return positionOf(*stream);
}

int tellMovieFile(void* handle)
{
    std::ifstream* stream = streamOf(handle);
    if (stream == nullptr || stream->fail()) {
        return 0;
    }
    return positionOf(*stream);
}

vk::movie::MovieDataCallbacks movieFileCallbacks()
{
    vk::movie::MovieDataCallbacks callbacks;
    callbacks.read = &readMovieFile;
    callbacks.seek = &seekMovieFile;
    callbacks.open = &openMovieFile;
    callbacks.close = &closeMovieFile;
    callbacks.tell = &tellMovieFile;
    return callbacks;
}

} // namespace kren::movie
