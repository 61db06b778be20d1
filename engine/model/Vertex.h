#pragma once
// The engine's vertex: 36 bytes, little-endian, as stored in model files and
// in vertex buffers. Model geometry uploads the file's bytes as they stand;
// geometry built at run time fills these records.

#include <cstddef>
#include <cstdint>

namespace zek::model {

struct Vertex {
    float position[3] = { 0.0f, 0.0f, 0.0f };
    float uv[2] = { 0.0f, 0.0f };
    std::int8_t normal[4] = { 0, 127, 0, 0 };
    std::uint8_t color[4] = { 255, 255, 255, 255 };
    std::uint8_t boneIndexes[4] = { 0, 0, 0, 0 }; // into the geometry's bone list
    std::uint8_t boneWeights[4] = { 0, 0, 0, 0 }; // 255 = 1.0

    // Adds an influence of `bone` (weight 0 to 1): into the first free slot;
    // with all four in use it replaces the lightest one when that is lighter,
    // and the four weights are then rescaled to sum to at most 255.
    void addBoneWeight(std::uint8_t bone, float weight);
};
static_assert(sizeof(Vertex) == 36);
static_assert(offsetof(Vertex, normal) == 20 && offsetof(Vertex, boneWeights) == 32);

} // namespace zek::model
