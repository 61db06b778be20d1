// The one build of stb_image's implementation.
//
// stb_image copies zero bytes to a null buffer when a PNG starts its image data
// with an empty chunk (memcpy(NULL, p, 0)): harmless, but undefined behaviour that
// the fuzzer's sanitizer stops on. Clang can waive that one check for this file.

// Every allocation of the decoder is capped. The header check in decodeImage
// bounds the picture, but a PNG chunk header can claim up to 2 GiB of image
// data and stb_image grows its buffer to the claim before reading any of it.
// The cap fits the largest accepted picture decoded at 16 bits per channel.

#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::size_t maxDecoderAllocation = std::size_t(144) << 20;

void* cappedMalloc(std::size_t size)
{
    return size <= maxDecoderAllocation ? std::malloc(size) : nullptr;
}

void* cappedRealloc(void* pointer, std::size_t size)
{
    return size <= maxDecoderAllocation ? std::realloc(pointer, size) : nullptr;
}

} // namespace

#define STBI_MALLOC(size) cappedMalloc(size)
#define STBI_REALLOC(pointer, size) cappedRealloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STB_IMAGE_IMPLEMENTATION

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include "engine/render/StbImage.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
