#pragma once

// Reading a whole file through the movie data callbacks, for the preloaded
// movie and the companion sound. The size the callbacks report is capped
// before anything is allocated, an allocation that fails is a failed read,
// and a callbacks record with an empty entry is never called.

#include "vkmedia/MovieDataCallbacks.h"

#include <cstdint>
#include <vector>

namespace vk::movie {

// The largest movie read whole into memory, and the largest companion sound.
inline constexpr int kMaxPreloadBytes = 256 << 20;
inline constexpr int kMaxCompanionSoundBytes = 64 << 20;

// Whether every one of the five entries is set.
bool callbacksComplete(const MovieDataCallbacks& callbacks);

enum class WholeFileRead {
    Read, // out holds the file, or as much as its reads gave before they ended
    Missing, // open found no file; out is empty
    TooLarge, // the file reports more than the limit; out is empty
    OutOfMemory, // the buffer could not be had; out is empty
    ReadFailed, // a read answered an error; out is empty
};

// Reads path whole into out, at most limit bytes; whole (when given) tells
// whether the reads gave every byte the file reported. Needs complete callbacks.
WholeFileRead readWholeFile(const MovieDataCallbacks& callbacks, const char* path, int limit,
    std::vector<std::uint8_t>& out, bool* whole = nullptr);
// A short text for the log.
const char* describe(WholeFileRead result);

} // namespace vk::movie
