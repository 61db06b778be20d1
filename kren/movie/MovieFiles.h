#pragma once
// The file operations through which the movie library reads every movie and companion sound: input
// file streams in byte mode behind opaque handles. A failed or null stream answers 0 to everything.
//
// Threads: whichever thread the library reads on; each handle is used by one reader at a time.

#include <vkmedia/MovieDataCallbacks.h>

namespace kren::movie {

// A stream for the UTF-8 path, or null when the path is not valid UTF-8 or the file cannot be read.
void* openMovieFile(const char* path, const char* mode);
// Destroys the stream; 0.
int closeMovieFile(void* handle);
// Reads size x count bytes; the number read.
int readMovieFile(void* buffer, int size, int count, void* handle);
// origin 0 from the start, 2 from the end, anything else from the current position; the new
// position.
int seekMovieFile(void* handle, int offset, int origin);
// The current position.
int tellMovieFile(void* handle);

// The five operations in the library's order.
vk::movie::MovieDataCallbacks movieFileCallbacks();

} // namespace kren::movie
