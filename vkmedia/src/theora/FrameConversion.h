#pragma once

// Turns a decoded Theora picture (Y'CbCr planes as th_decode_ycbcr_out hands
// them out) into one of the packed output layouts of a frame slot. RGB uses
// the ITU-R BT.601 studio-range matrix through integer tables, so no floating
// point runs per pixel. 4:2:0, 4:2:2 and 4:4:4 pictures are converted with
// their own chroma spacing; planes whose sizes do not fit the picture are
// refused, never converted wrongly.
//
// Modes (bytes per pixel, layout; "x" stays as the zero-filled buffer had it):
//   1 RGB  2 RGBx  3 xRGB  4 BGR  5 BGRx  6 xBGR     7 Y  8 YYY  9 YYYx  10 xYYY
//   11 YCbCr  12 YCbCrx  13 xYCbCr

#include <theora/codec.h>

#include <cstddef>
#include <cstdint>

namespace vk::theora {

class ParallelDecode;

constexpr int kFirstOutputMode = 1;
constexpr int kLastOutputMode = 13;

// Bytes per output pixel of a mode; 0 for a value that is no mode.
int bytesPerPixel(int mode);

// One band of rows of a conversion: what a conversion thread is handed.
struct ConversionJob {
    int mode = 0;
    const unsigned char* planes[3] {};
    std::ptrdiff_t planeStrides[3] {};
    int chromaShiftX = 1; // log2 of the luma columns per chroma sample
    int chromaShiftY = 1; // log2 of the luma rows per chroma sample
    unsigned char* out = nullptr; // the first output row (row 0 of the picture)
    std::size_t outRowBytes = 0;
    int width = 0;
    int rowBegin = 0; // luma rows [rowBegin, rowEnd) of this band
    int rowEnd = 0;
};

// The job for the whole picture, or false when the planes do not describe a
// 4:2:0, 4:2:2 or 4:4:4 picture of the luma plane's size, or the mode or the
// output does not fit.
bool makeConversionJob(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ConversionJob& job);

// Converts the rows of one job (a whole picture or a band of it).
void convertBand(const ConversionJob& job);

// Converts a whole picture: on the two conversion threads of pool when the
// library-wide parallel switch is on, the mode is 1 to 3 and a pool is given,
// else on the calling thread. Both give the same bytes.
bool convertFrame(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ParallelDecode* pool);

// The same, except that on the pool it returns once the bands are handed
// over: `ticket` is then the conversion's (ParallelDecode::wait), else 0 and
// the picture is written. The planes and the output must stay put until then.
bool startConversion(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ParallelDecode* pool, std::uint64_t& ticket);

// The library-wide parallel switch: off at start; switched on for good by the
// first movie opened with flag 0x2.
void enableParallelConversion();
bool parallelConversionEnabled();

// The integer tables, exposed for tests: Ytab, CrR, CbG, CrG, CbB (8192 times
// the matrix coefficients) and the clamp of (value >> 13) into 0..255.
struct ColourTables {
    std::int32_t y[256];
    std::int32_t crR[256];
    std::int32_t cbG[256];
    std::int32_t crG[256];
    std::int32_t cbB[256];
    std::uint8_t clamp[1024]; // index (value >> 13) + kClampOffset
};
constexpr int kClampOffset = 384;
const ColourTables& colourTables();

} // namespace vk::theora
