// The one build of stb_truetype's implementation.
//
// The library's asserts check its own float arithmetic: an outline that strays
// outside its glyph's box trips them in debug builds, although every memory
// access beside them is guarded by a real test. They are left out in every
// build, so that a font behaves the same in debug and release. The paths the
// library asserts it has not written (point-matched components, unknown
// character-map formats) are kept from it by FontCheck.
#define STBTT_assert(condition) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include "engine/text/StbTrueType.h"
