#pragma once

// An open request, copied into every clip: where the movie comes from, its
// companion sound, the open flags and the frame queue size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk::movie {

enum class MovieSourceKind : int { Callbacks = 0, Memory = 1 };

// Open flags.
namespace movie_flags {
constexpr int kRgba = 0x1;
constexpr int kParallelConversion = 0x2;
constexpr int kEglImage = 0x8;
constexpr int kSameSizeTexture = 0x10;
constexpr int kUnused2 = 0x20;
constexpr int kEglImageAbove512 = 0x40;
constexpr int kAlternateOutput = 0x80;
constexpr int kUnused3 = 0x100;
constexpr int kUnused4 = 0x200;
constexpr int kNoTexture = 0x800;
constexpr int kPreload = 0x1000;
constexpr int kUseDefaults = static_cast<int>(0x80000000u);
} // namespace movie_flags

struct LoadMovieOption {
    MovieSourceKind sourceKind = MovieSourceKind::Callbacks;
    std::string path; // also the data source's name
    std::string soundPath; // the companion sound; empty when none
    std::shared_ptr<std::vector<std::uint8_t>> data; // the movie bytes for Memory
    int flags = 0;
    int frameQueueSize = 0; // 0: not given
};

} // namespace vk::movie
