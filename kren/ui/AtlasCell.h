#pragma once
// Texture offsets of the cells of a square picture atlas, for meshes that show one cell of a sheet:
// cell n of a k x k atlas starts at ((n mod k) / k, (n div k) / k). Negative cells count as 0.

#include <cstdint>
#include <glm/vec2.hpp>

namespace kren::ui {

inline glm::vec2 atlasCell(int32_t n, int32_t k)
{
    const int32_t cell = n < 0 ? 0 : n;
    return { static_cast<float>(cell % k) / static_cast<float>(k),
        static_cast<float>(cell / k) / static_cast<float>(k) };
}
inline glm::vec2 atlasCell2x2(int32_t n)
{
    return atlasCell(n, 2);
}
inline glm::vec2 atlasCell8x8(int32_t n)
{
    return atlasCell(n, 8);
}

} // namespace kren::ui
