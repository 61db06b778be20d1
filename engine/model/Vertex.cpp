#include "engine/model/Vertex.h"

#include <cmath>

namespace zek::model {

void Vertex::addBoneWeight(std::uint8_t bone, float weight)
{
    // 16 bits of precision, then the top 8: 1.0 gives 255, 0.5 gives 127.
    const double scaled = std::trunc(static_cast<double>(weight) * 65535.0);
    const auto wide = static_cast<std::uint32_t>(std::fmin(std::fmax(scaled, 0.0), 65535.0));
    const auto value = static_cast<std::uint8_t>(wide >> 8);
    for (int slot = 0; slot < 4; ++slot) {
        if (boneWeights[slot] == 0) {
            boneIndexes[slot] = bone;
            boneWeights[slot] = value;
            return;
        }
    }
    int lightest = 0;
    for (int slot = 1; slot < 4; ++slot) {
        if (boneWeights[slot] < boneWeights[lightest]) {
            lightest = slot;
        }
    }
    if (boneWeights[lightest] < value) {
        boneIndexes[lightest] = bone;
        boneWeights[lightest] = value;
    }
    std::uint32_t sum = 0;
    for (const std::uint8_t w : boneWeights) {
        sum += w;
    }
    // Every slot is in use here, so the sum is at least 4.
    for (std::uint8_t& w : boneWeights) {
        w = static_cast<std::uint8_t>(std::uint32_t { w } * 255u / sum);
    }
}

} // namespace zek::model
