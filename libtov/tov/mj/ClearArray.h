#pragma once

// Clears a small fixed-size array with whole 16-byte stores. Left to itself
// the compiler clears arrays of this size with a string instruction whose
// start-up costs more than the clearing, on paths that run for every hand.

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tov::mj {

template<class T, std::size_t N> inline void clearArray(std::array<T, N>& values)
{
    static_assert(std::is_integral_v<T>, "zero bytes are a zero value");
#if defined(__SSE2__)
    constexpr std::size_t kBytes = sizeof(T) * N;
    constexpr std::size_t kRest = kBytes % 16;
    auto* bytes = reinterpret_cast<unsigned char*>(values.data());
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
    for (std::size_t at = 0; at + 16 <= kBytes; at += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), zero);
    }
    if constexpr (kRest != 0) {
        std::memset(bytes + kBytes - kRest, 0, kRest);
    }
#else
    values.fill(T {});
#endif
}

} // namespace tov::mj
