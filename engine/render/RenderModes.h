#pragma once
// The render-state modes of materials and render params, with the numbers stored
// in material chunks. 0 means "not set": merging keeps the receiver's value and the
// renderer makes no GL call for it. Values outside the lists can arrive from files;
// they are kept and applied as "no GL call".

#include <cstdint>

namespace zek::render {

enum class BlendMode : int32_t { Unset = 0, Off = 1, Alpha = 2, Invert = 3, Add = 4, AlphaAdd = 5 };

enum class CullMode : int32_t { Unset = 0, Off = 1, Back = 2, Front = 3 };

enum class DepthFunction : int32_t {
    Unset = 0,
    Never = 1,
    Less = 2,
    LessEqual = 3,
    Greater = 4,
    GreaterEqual = 5,
    Always = 6,
    Equal = 7,
    NotEqual = 8,
};

} // namespace zek::render
