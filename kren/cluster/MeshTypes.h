#pragma once
// The mesh type ids of the game's own meshes in the cluster data.

#include <cstdint>

namespace kren::cluster::meshType {

inline constexpr std::uint32_t text = 0x6e414925;
inline constexpr std::uint32_t scroll = 0x3c6e41c0;
inline constexpr std::uint32_t movie = 0x3a218b7e;
inline constexpr std::uint32_t capture = 0x1a122b73;
inline constexpr std::uint32_t profile = 0x55bde392;
inline constexpr std::uint32_t profileAlternate = 0x225b6ce6;
// User meshes without an object: they load and draw nothing.
inline constexpr std::uint32_t silent = 0x1ee71752;
inline constexpr std::uint32_t silentAlternate = 0x3248a8ca;

} // namespace kren::cluster::meshType
