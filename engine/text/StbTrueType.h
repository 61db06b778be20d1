#pragma once
// stb_truetype's declarations as the engine uses it: faces read in place from
// a byte buffer. The implementation is built once, in StbTrueType.cpp. Only
// FontFace calls it, and only with faces and glyphs that FontCheck passed,
// because the library itself reads wherever the file's offsets point.

#include <stb_truetype.h>
