#pragma once

// Ogg Theora test movies, encoded at test time with the content toolkit's
// Theora writer (libtheora's encoder and libvorbisenc, linked into the tests,
// benchmarks, fuzz targets and tools only, never into vkmedia), and helpers
// that read the movies' pages back.

#include "content/TheoraWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vktest {

using TheoraFixtureOptions = content::TheoraOptions;
using content::encodeTheora;

// Frames whose top-left 16x16 block tells the frame number (Y = 16 + 3 *
// number, neutral chroma) over a still texture, so that the encoder makes
// inter frames between the forced keyframes and no frame is a duplicate.
inline TheoraFixtureOptions numberedFrames(int frames)
{
    TheoraFixtureOptions o;
    o.frames = frames;
    o.sample = [](int f, int p, int x, int y) -> std::uint8_t {
        if (p != 0)
            return 128;
        if (x < 16 && y < 16)
            return static_cast<std::uint8_t>(16 + 3 * f);
        return static_cast<std::uint8_t>(40 + ((x * 73 + y * 151) ^ (x * y)) % 160);
    };
    return o;
}

// The frame number of a numbered frame from its first luma value.
inline int numberOfLuma(int y)
{
    return (y - 16 + 1) / 3;
}

// Recomputes the checksum of every page from offset 0 that still parses as
// one (for tests and fuzz inputs that edit pages).
inline void fixOggChecksums(std::vector<std::uint8_t>& file)
{
    for (std::size_t at = 0; at + 27 <= file.size();) {
        if (std::memcmp(&file[at], "OggS", 4) != 0)
            return;
        const std::size_t segments = file[at + 26];
        if (at + 27 + segments > file.size())
            return;
        std::size_t length = 27 + segments;
        for (std::size_t s = 0; s < segments; ++s)
            length += file[at + 27 + s];
        if (at + length > file.size())
            return;
        for (int i = 22; i < 26; ++i)
            file[at + i] = 0;
        std::uint32_t crc = 0; // polynomial 0x04c11db7, not reflected
        for (std::size_t i = 0; i < length; ++i) {
            crc ^= static_cast<std::uint32_t>(file[at + i]) << 24;
            for (int b = 0; b < 8; ++b)
                crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i)
            file[at + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        at += length;
    }
}

// Offset of the last Theora page's capture pattern ("OggS") in a fixture.
inline std::size_t lastTheoraPageOffset(const std::vector<std::uint8_t>& file)
{
    std::size_t last = 0;
    for (std::size_t at = 0; at + 27 <= file.size();) {
        if (std::memcmp(&file[at], "OggS", 4) != 0)
            break;
        const std::uint32_t serial = file[at + 14] | file[at + 15] << 8 | file[at + 16] << 16
            | static_cast<std::uint32_t>(file[at + 17]) << 24;
        const int segments = file[at + 26];
        std::size_t body = 0;
        for (int s = 0; s < segments && at + 27 + s < file.size(); ++s)
            body += file[at + 27 + s];
        if (serial == 0x7e0)
            last = at;
        at += 27 + segments + body;
    }
    return last;
}

} // namespace vktest
