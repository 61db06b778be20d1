#pragma once
// stb_image's declarations as the engine configures it (from memory only, the
// picture formats the content uses, edges up to 8192). The implementation is
// built once, in StbImage.cpp.

#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>
