// The one build of stb_image's implementation.
//
// stb_image copies zero bytes to a null buffer when a PNG starts its image data
// with an empty chunk (memcpy(NULL, p, 0)): harmless, but undefined behaviour that
// the fuzzer's sanitizer stops on. Clang can waive that one check for this file.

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
