#pragma once

// Marks the classes and functions that the game reaches across the shared
// library boundary; everything else in vkmedia stays hidden.
#if defined(VKMEDIA_BUILDING)
#define VKMEDIA_API __attribute__((visibility("default")))
#else
#define VKMEDIA_API
#endif
