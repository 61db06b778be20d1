#pragma once

// Writes Ogg Theora movies with libtheora's encoder and libvorbisenc. Video
// frames are flushed onto pages of framesPerPage frames (one by default, so
// each Theora page carries its frame's granule); an optional Vorbis track is
// interleaved by time, and an optional padding stream puts bytes after the
// last Theora page (tests use it to steer the duration scan).

#include <theora/codec.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace content {

struct TheoraOptions {
    int width = 64; // coded frame size: multiples of 16
    int height = 48;
    int frames = 30;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    int keyframeInterval = 16; // at most 64 (granule shift 6)
    int framesPerPage = 1; // video frames flushed together onto one page
    th_pixel_fmt pixelFormat = TH_PF_420;
    int quality = 48;
    int audioChannels = 0; // 0: no Vorbis track
    int audioRate = 22050;
    // Bytes of a foreign stream written after the last Theora page.
    int paddingBytes = 0;
    // Fills plane p (0 Y, 1 Cb, 2 Cr) sample (x, y) of frame f; default: a
    // moving luma gradient on neutral chroma.
    std::function<std::uint8_t(int f, int p, int x, int y)> sample;
    // Sample of channel c at audio frame i, -1..1; default: a 440 Hz sine on
    // channel 0 and its octave on channel 1, at a quarter of full scale.
    std::function<float(int c, long i)> audio;
};

// The movie's bytes; empty when an encoder refuses the options.
std::vector<std::uint8_t> encodeTheora(const TheoraOptions& o);

} // namespace content
