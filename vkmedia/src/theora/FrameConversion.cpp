/*
 * Conversion runs in two steps: makeConversionJob() checks the planes and the output and fills a
 * job, then convertBand() picks the template instance for the job's mode and chroma spacing, so
 * that the pixel loops carry no layout tests at run time. startConversion() runs the job on the
 * caller or cuts it into two bands for the pool, and convertFrame() adds the wait. The tables are
 * constants; the atomic parallel switch is the only state that changes here.
 */
#include "theora/FrameConversion.h"

#include "theora/ParallelDecode.h"

#include <algorithm>
#include <atomic>

namespace vk::theora {

namespace {

constexpr ColourTables buildTables()
{
    ColourTables t {};
    for (int k = 0; k < 256; ++k) {
        // static_cast truncates toward zero, as the tables are defined.
        t.y[k] = static_cast<std::int32_t>((k - 16) * 9535.988);
        t.crR[k] = static_cast<std::int32_t>((k - 128) * 13074.932);
        t.cbG[k] = static_cast<std::int32_t>((k - 128) * 3203.572);
        t.crG[k] = static_cast<std::int32_t>((k - 128) * 6660.596);
        t.cbB[k] = static_cast<std::int32_t>((k - 128) * 16531.956);
    }
    // Index 384 stands for 0 and 639 for 255; the entries beyond them repeat those two ends, so
    // one lookup replaces two comparisons per channel.
    for (int i = 0; i < 1024; ++i)
        t.clamp[i] = static_cast<std::uint8_t>(std::clamp(i - kClampOffset, 0, 255));
    return t;
}

// Built at compile time: the same values every manager would build, and no
// thread ever sees them half written.
constexpr ColourTables kTables = buildTables();

// Every (value >> 13) of the matrix lies in -278..535 (Y' and chroma ranges),
// well inside the clamp table.
static_assert(((kTables.y[0] + kTables.cbB[0]) >> 13) + kClampOffset >= 0);
// Blue has the largest chroma coefficient, so red, with a smaller one, needs no check of its own.
// Here (2279101 + 2099558) >> 13 is 534, index 918.
static_assert(((kTables.y[255] + kTables.cbB[255]) >> 13) + kClampOffset < 1024);
// Green subtracts both chroma terms, so its maximum comes with both samples at 0 and its minimum
// with both at 255.
static_assert(((kTables.y[255] - kTables.cbG[0] - kTables.crG[0]) >> 13) + kClampOffset < 1024);
static_assert(((kTables.y[0] - kTables.cbG[255] - kTables.crG[255]) >> 13) + kClampOffset >= 0);

std::atomic<bool> g_parallel { false };

enum class Kind { Rgb, Luma, YCbCr };

struct Layout {
    Kind kind;
    int bytes;
    int first; // offset of the first written byte
    bool reversed; // B, G, R instead of R, G, B
};

// Indexed by mode number, so the order of the rows is part of the interface. Mode 6, for example,
// steps 4 bytes, skips byte 0 and puts B, G, R into bytes 1 to 3.
constexpr Layout kLayouts[kLastOutputMode + 1] = {
    { Kind::Rgb, 0, 0, false }, // 0: no mode
    { Kind::Rgb, 3, 0, false },
    { Kind::Rgb, 4, 0, false },
    { Kind::Rgb, 4, 1, false },
    { Kind::Rgb, 3, 0, true },
    { Kind::Rgb, 4, 0, true },
    { Kind::Rgb, 4, 1, true },
    { Kind::Luma, 1, 0, false },
    { Kind::Luma, 3, 0, false },
    { Kind::Luma, 4, 0, false },
    { Kind::Luma, 4, 1, false },
    { Kind::YCbCr, 3, 0, false },
    { Kind::YCbCr, 4, 0, false },
    { Kind::YCbCr, 4, 1, false },
};

// The shift rounds down, also below zero. Luma 235 with both chroma samples at 128 gives 2088381
// >> 13 = 254, index 638, and so 254 in each channel.
inline std::uint8_t clampShift(std::int32_t value)
{
    return kTables.clamp[(value >> 13) + kClampOffset];
}

template<int Mode>
inline void writePixel(
    unsigned char* px, int lv, int cbv, int crv, std::int32_t rTerm, std::int32_t gTerm, std::int32_t bTerm)
{
    // The layout is a compile-time constant, so each mode keeps only its own branch. The padding
    // byte of a 4-byte layout is not written, and the Y and YCbCr modes store the samples
    // unscaled.
    constexpr Layout L = kLayouts[Mode];
    px += L.first;
    if constexpr (L.kind == Kind::Rgb) {
        const std::int32_t yv = kTables.y[lv];
        const std::uint8_t r = clampShift(yv + rTerm);
        const std::uint8_t g = clampShift(yv - gTerm);
        const std::uint8_t b = clampShift(yv + bTerm);
        px[0] = L.reversed ? b : r;
        px[1] = g;
        px[2] = L.reversed ? r : b;
    } else if constexpr (L.kind == Kind::Luma) {
        px[0] = static_cast<unsigned char>(lv);
        if constexpr (L.bytes > 1) {
            px[1] = static_cast<unsigned char>(lv);
            px[2] = static_cast<unsigned char>(lv);
        }
    } else {
        px[0] = static_cast<unsigned char>(lv);
        px[1] = static_cast<unsigned char>(cbv);
        px[2] = static_cast<unsigned char>(crv);
    }
}

// Rows luma rows from y0 that share one chroma row; Cols luma columns share
// one chroma sample. The chroma terms are looked up once per block.
template<int Mode, int ShiftX, int Rows> void convertRows(const ConversionJob& job, int y0, int shiftY)
{
    constexpr int bytes = kLayouts[Mode].bytes;
    constexpr int cols = 1 << ShiftX;
    // shiftY is passed apart from Rows because the odd last row of a 4:2:0 picture comes with Rows
    // 1 and still a shift of 1: row 6 of a 7-row picture reads chroma row 3.
    const unsigned char* cb = job.planes[1] + (y0 >> shiftY) * job.planeStrides[1];
    const unsigned char* cr = job.planes[2] + (y0 >> shiftY) * job.planeStrides[2];
    const unsigned char* luma[Rows];
    unsigned char* out[Rows];
    for (int r = 0; r < Rows; ++r) {
        luma[r] = job.planes[0] + (y0 + r) * job.planeStrides[0];
        out[r] = job.out + static_cast<std::size_t>(y0 + r) * job.outRowBytes;
    }
    // Rounds the width down to whole chroma blocks: 7 columns with cols 2 give 6, and column 6 is
    // left for the tail below. With cols 1 nothing is left over.
    const int fullEnd = job.width & ~(cols - 1);
    for (int x0 = 0; x0 < fullEnd; x0 += cols) {
        const int cbv = cb[x0 >> ShiftX];
        const int crv = cr[x0 >> ShiftX];
        const std::int32_t rTerm = kTables.crR[crv];
        // Kept as a positive sum; writePixel() subtracts it from the luma term.
        const std::int32_t gTerm = kTables.cbG[cbv] + kTables.crG[crv];
        const std::int32_t bTerm = kTables.cbB[cbv];
        // Fixed trip counts of 1 or 2: unrolled, so the block is straight code.
#pragma GCC unroll 2
        for (int r = 0; r < Rows; ++r)
#pragma GCC unroll 2
            for (int dx = 0; dx < cols; ++dx)
                writePixel<Mode>(out[r] + static_cast<std::size_t>(x0 + dx) * bytes, luma[r][x0 + dx], cbv,
                    crv, rTerm, gTerm, bTerm);
    }
    if (fullEnd < job.width) {
        // An odd width: the last column has a chroma sample of its own.
        const int x = fullEnd;
        const int cbv = cb[x >> ShiftX];
        const int crv = cr[x >> ShiftX];
        for (int r = 0; r < Rows; ++r)
            writePixel<Mode>(out[r] + static_cast<std::size_t>(x) * bytes, luma[r][x], cbv, crv,
                kTables.crR[crv], kTables.cbG[cbv] + kTables.crG[crv], kTables.cbB[cbv]);
    }
}

// One layout, one chroma spacing over the rows of a band.
template<int Mode, int ShiftX, int ShiftY> void convertBandT(const ConversionJob& job)
{
    constexpr int blockH = 1 << ShiftY;
    // rowBegin must be a multiple of blockH, or a pair of rows would straddle two chroma rows and
    // take the colour of the first for both.
    int y0 = job.rowBegin;
    for (; y0 + blockH <= job.rowEnd; y0 += blockH)
        convertRows<Mode, ShiftX, blockH>(job, y0, ShiftY);
    // Reached only with blocks of two rows and an odd number of rows in the band.
    if (y0 < job.rowEnd)
        convertRows<Mode, ShiftX, 1>(job, y0, ShiftY);
}

using BandFunction = void (*)(const ConversionJob&);

// The last return also catches a spacing of 0 across and 1 down, which makeConversionJob() refuses
// before a job gets here.
template<int Mode> constexpr BandFunction pick(int shiftX, int shiftY)
{
    if (shiftX == 1 && shiftY == 1)
        return &convertBandT<Mode, 1, 1>;
    if (shiftX == 1 && shiftY == 0)
        return &convertBandT<Mode, 1, 0>;
    return &convertBandT<Mode, 0, 0>;
}

template<int... Modes>
BandFunction lookup(int mode, int shiftX, int shiftY, std::integer_sequence<int, Modes...>)
{
    // Turns the run-time mode into a template argument: the sequence 0 to 12 is tried as modes 1
    // to 13, and the one match sets f. A mode outside that range leaves it null.
    BandFunction f = nullptr;
    ((mode == Modes + 1 ? (f = pick<Modes + 1>(shiftX, shiftY), 0) : 0), ...);
    return f;
}

} // namespace

int bytesPerPixel(int mode)
{
    return mode >= kFirstOutputMode && mode <= kLastOutputMode ? kLayouts[mode].bytes : 0;
}

const ColourTables& colourTables()
{
    return kTables;
}

// job is written only after the last check, so a refused picture leaves it as it was.
bool makeConversionJob(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ConversionJob& job)
{
    const int bpp = bytesPerPixel(mode);
    const int w = image[0].width;
    const int h = image[0].height;
    if (bpp == 0 || !out || w <= 0 || h <= 0 || stridePixels < w)
        return false;
    // The chroma spacing follows from the plane sizes: the three layouts
    // Theora has, and nothing else.
    int shift[2];
    // Odd sizes round up: a luma width of 853 goes with a chroma width of 427 for a shift of 1,
    // while 426 is refused.
    const int chroma[2] = { image[1].width, image[1].height };
    const int luma[2] = { w, h };
    for (int axis = 0; axis < 2; ++axis) {
        if (chroma[axis] == luma[axis])
            shift[axis] = 0;
        else if (chroma[axis] == (luma[axis] + 1) >> 1)
            shift[axis] = 1;
        else
            return false;
    }
    // Full width with half height has no converter: pick() would return the 4:4:4 one, which reads
    // as many chroma rows as there are luma rows and would run past the plane.
    if (shift[0] == 0 && shift[1] == 1)
        return false;
    if (image[2].width != image[1].width || image[2].height != image[1].height)
        return false;
    // Also refuses negative strides, so rows lie in memory in rising order.
    for (int p = 0; p < 3; ++p)
        if (!image[p].data || image[p].stride < image[p].width)
            return false;
    const std::size_t rowBytes = static_cast<std::size_t>(stridePixels) * bpp;
    // Dividing avoids an overflow in rowBytes * h, and rowBytes is above 0 after the checks above.
    // The last row must fit with its full stride: 480 rows of 100 pixels at 4 bytes need 192000
    // bytes, even if the picture is narrower.
    if (outSize / rowBytes < static_cast<std::size_t>(h))
        return false;
    job.mode = mode;
    for (int p = 0; p < 3; ++p) {
        job.planes[p] = image[p].data;
        job.planeStrides[p] = image[p].stride;
    }
    job.chromaShiftX = shift[0];
    job.chromaShiftY = shift[1];
    job.out = out;
    job.outRowBytes = rowBytes;
    job.width = w;
    job.rowBegin = 0;
    job.rowEnd = h;
    return true;
}

// A job whose mode has no converter writes nothing.
void convertBand(const ConversionJob& job)
{
    if (BandFunction f = lookup(job.mode, job.chromaShiftX, job.chromaShiftY,
            std::make_integer_sequence<int, kLastOutputMode> {}))
        f(job);
}

bool startConversion(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ParallelDecode* pool, std::uint64_t& ticket)
{
    // 0 can stand for "already written" because the pool numbers its tickets from 1.
    ticket = 0;
    ConversionJob job;
    if (!makeConversionJob(mode, image, out, outSize, stridePixels, job))
        return false;
    // A single row stays on the calling thread: with 4:2:0 the cut below would be at row 2, past
    // the end of the picture.
    if (pool && mode <= 3 && parallelConversionEnabled() && job.rowEnd >= 2) {
        // Cut at half height, rounded down to whole chroma rows so that both
        // bands read their own chroma rows.
        const int blockH = 1 << job.chromaShiftY;
        // With 270 rows of 4:2:0 the half, 135, becomes 134, giving bands 0 to 134 and 134 to 270.
        // With 2 rows the maximum puts the cut at 2, so the top band has both rows and the bottom
        // band is empty.
        const int middle = std::max(blockH, (job.rowEnd / 2) / blockH * blockH);
        ConversionJob top = job;
        ConversionJob bottom = job;
        top.rowEnd = middle;
        bottom.rowBegin = middle;
        ticket = pool->start(top, bottom);
    } else {
        convertBand(job);
    }
    return true;
}

bool convertFrame(int mode, const th_ycbcr_buffer& image, unsigned char* out, std::size_t outSize,
    int stridePixels, ParallelDecode* pool)
{
    std::uint64_t ticket = 0;
    if (!startConversion(mode, image, out, outSize, stridePixels, pool, ticket))
        return false;
    // A ticket other than 0 comes only from the pool, so pool is not null here.
    if (ticket != 0)
        pool->wait(ticket);
    return true;
}

// Takes effect at the next startConversion(); a picture already started keeps the path it took.
void enableParallelConversion()
{
    g_parallel.store(true);
}

bool parallelConversionEnabled()
{
    return g_parallel.load();
}

} // namespace vk::theora
