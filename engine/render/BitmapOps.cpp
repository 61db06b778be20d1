#include "engine/render/BitmapOps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "engine/render/StbImage.h"

namespace zek::render {

namespace {

std::shared_ptr<Bitmap> makeZeroed(glm::ivec2 size)
{
    auto bitmap = makeBitmap(size);
    std::fill_n(bitmap->pixels(), bitmap->pixelCount(), Pixel {});
    return bitmap;
}

// stb_image adds up a JPEG Huffman table's sixteen code counts without
// checking that they fit the table's 256 entries, and writes past them when
// they do not. Every table of a JPEG is checked before the decoder reads one:
// the segments by their lengths, the coded data after a scan byte by byte to
// its next marker (tables can come between scans). Not a JPEG: nothing to check.
bool jpegTablesFit(const uint8_t* data, size_t size)
{
    // What the decoder takes for a JPEG: its start marker, after any fill bytes.
    size_t start = 0;
    while (start < size && data[start] == 0xFF) {
        ++start;
    }
    if (start == 0 || start == size || data[start] != 0xD8) {
        return true;
    }
    // The decoder reads zeros past the end.
    const auto byteAt = [&](size_t at) -> size_t { return at < size ? data[at] : 0; };
    constexpr size_t maxTableEntries = 256;
    size_t at = start + 1;
    while (at + 1 < size) {
        const uint8_t marker = data[at + 1];
        const bool standalone
            = marker == 0x00 || marker == 0x01 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD8);
        if (data[at] != 0xFF || standalone) {
            ++at; // coded data, a stuffed or fill byte, a restart
            continue;
        }
        if (marker == 0xD9) {
            return true;
        }
        const size_t length = byteAt(at + 2) << 8 | byteAt(at + 3);
        const size_t end = at + 2 + length;
        if (marker == 0xC4) {
            // Tables follow each other while the segment has bytes left, as the decoder reads them.
            for (size_t table = at + 4; table < end;) {
                size_t entries = 0;
                for (size_t i = 1; i <= 16; ++i) {
                    entries += byteAt(table + i);
                }
                if (entries > maxTableEntries) {
                    return false;
                }
                table += 17 + entries;
            }
        }
        at = std::max(end, at + 2);
    }
    return true;
}

} // namespace

std::shared_ptr<Bitmap> makeBitmap(glm::ivec2 size)
{
    if (size.x < 0 || size.y < 0) {
        throw std::bad_alloc();
    }
    const uint64_t bytes = uint64_t(size.x) * uint64_t(size.y) * sizeof(Pixel);
    if (bytes > std::numeric_limits<uint32_t>::max()) {
        throw std::bad_alloc();
    }
    return std::make_shared<Bitmap>(size.x, size.y);
}

std::optional<glm::ivec2> pictureSize(const void* bytes, size_t length)
{
    if (bytes == nullptr || length == 0 || length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const auto* data = static_cast<const stbi_uc*>(bytes);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!jpegTablesFit(data, length)
        || stbi_info_from_memory(data, static_cast<int>(length), &width, &height, &channels) == 0) {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > maxDecodedEdge || height > maxDecodedEdge
        || size_t(width) * size_t(height) > maxDecodedPixels) {
        return std::nullopt;
    }
    return glm::ivec2 { width, height };
}

std::shared_ptr<Bitmap> decodeImage(const void* bytes, size_t length)
{
    // The header gives the size; refuse large pictures before the decoder
    // allocates for them (pictures also arrive from the network).
    if (!pictureSize(bytes, length)) {
        return {};
    }
    const auto* data = static_cast<const stbi_uc*>(bytes);
    const int size = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (decoded == nullptr) {
        return {};
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(decoded, &stbi_image_free);
    // The full decode must agree with the header it was checked by.
    if (width <= 0 || height <= 0 || width > maxDecodedEdge || height > maxDecodedEdge
        || size_t(width) * size_t(height) > maxDecodedPixels) {
        return {};
    }
    auto bitmap = makeBitmap({ width, height });
    std::memcpy(bitmap->pixels(), decoded, bitmap->pixelCount() * sizeof(Pixel));
    return bitmap;
}

std::shared_ptr<Bitmap> smoothAlphaEdges(const Bitmap& source, float factor)
{
    auto result = makeZeroed(source.size());
    const int32_t width = source.width();
    const int32_t height = source.height();
    for (int32_t y = 1; y < height - 1; ++y) {
        for (int32_t x = 1; x < width - 1; ++x) {
            const Pixel& p = source.at(x, y);
            Pixel& out = result->at(x, y);
            if (p.a == 255) {
                out = p;
            } else if (p.a > 0) {
                // Partly covered pixels become opaque grey weighted by coverage.
                const auto grey = static_cast<uint8_t>(p.r * p.a / 255);
                out = { grey, grey, grey, 255 };
            } else {
                int sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        sum += source.at(x + dx, y + dy).a;
                    }
                }
                const float alpha = std::min(static_cast<float>(sum) * factor, 255.0f);
                out = { p.r, p.g, p.b, static_cast<uint8_t>(alpha > 0.0f ? alpha : 0.0f) };
            }
        }
    }
    return result;
}

std::shared_ptr<Bitmap> addUnderline(const Bitmap& source, int32_t thickness, int32_t offset)
{
    auto result = makeBitmap(source.size());
    std::memcpy(result->pixels(), source.pixels(), source.pixelCount() * sizeof(Pixel));
    int32_t minX = std::numeric_limits<int32_t>::max();
    int32_t maxX = -1;
    int32_t maxY = -1;
    uint8_t strongest = 0;
    for (int32_t y = 0; y < source.height(); ++y) {
        for (int32_t x = 0; x < source.width(); ++x) {
            const uint8_t a = source.at(x, y).a;
            if (a >= 1) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                strongest = std::max(strongest, a);
            }
        }
    }
    if (maxY < 0 || thickness <= 0) {
        return result;
    }
    // A negative offset larger than the text would start above the first row;
    // rows outside the bitmap are clipped on both ends.
    const int64_t first = std::max<int64_t>(int64_t(maxY) + offset, 0);
    const int64_t last = std::min<int64_t>(int64_t(maxY) + offset + thickness, source.height());
    for (int64_t y = first; y < last; ++y) {
        for (int32_t x = minX; x <= maxX; ++x) {
            result->at(x, static_cast<int32_t>(y)) = { 255, 255, 255, strongest };
        }
    }
    return result;
}

std::shared_ptr<Bitmap> expandBitmap(const Bitmap& source, glm::ivec2 growth, glm::ivec2 offset)
{
    auto result = makeZeroed(source.size() + growth);
    for (int32_t y = 0; y < source.height(); ++y) {
        const int64_t ty = int64_t(y) + offset.y;
        if (ty < 0 || ty >= result->height()) {
            continue;
        }
        for (int32_t x = 0; x < source.width(); ++x) {
            const int64_t tx = int64_t(x) + offset.x;
            if (tx >= 0 && tx < result->width()) {
                result->at(static_cast<int32_t>(tx), static_cast<int32_t>(ty)) = source.at(x, y);
            }
        }
    }
    return result;
}

} // namespace zek::render
