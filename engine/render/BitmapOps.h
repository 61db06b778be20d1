#pragma once
// Making, decoding and filtering bitmaps: the operations the text path and the
// image resources use. Each filter answers a new bitmap and leaves its source as
// it was.

#include "engine/render/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>

namespace zek::render {

// Largest edge and pixel count a decoded picture may have; larger pictures are
// refused before anything is allocated for them.
inline constexpr int32_t maxDecodedEdge = 8192;
inline constexpr size_t maxDecodedPixels = size_t { 4096 } * 4096;

// A bitmap of that size, pixels not initialised. A negative size, or one whose byte
// size does not fit in 32 bits, fails with std::bad_alloc.
std::shared_ptr<Bitmap> makeBitmap(glm::ivec2 size);

// The size a picture's header gives, read within the same checks and limits as
// decodeImage; empty when decodeImage would refuse it before decoding.
std::optional<glm::ivec2> pictureSize(const void* bytes, size_t length);

// Decodes a PNG, JPEG, BMP, TGA or GIF picture into RGBA; empty when the bytes do
// not decode or the picture is larger than the limits above.
std::shared_ptr<Bitmap> decodeImage(const void* bytes, size_t length);

// One pass of edge smoothing (see the .cpp); the border rows and columns become 0.
std::shared_ptr<Bitmap> smoothAlphaEdges(const Bitmap& source, float factor);

// A white bar of `thickness` rows starting `offset` rows below the lowest row with
// ink, across the inked columns, in the strongest alpha of the ink. Rows outside
// the bitmap are left out.
std::shared_ptr<Bitmap> addUnderline(const Bitmap& source, int32_t thickness, int32_t offset);

// A bitmap grown by `growth`, all 0, with each source pixel moved by `offset`
// where it lands inside. A growth that makes a side negative is a caller's bug and
// throws std::bad_alloc, as makeBitmap does.
std::shared_ptr<Bitmap> expandBitmap(const Bitmap& source, glm::ivec2 growth, glm::ivec2 offset);

} // namespace zek::render
