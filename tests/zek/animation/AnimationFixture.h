// Shared pieces of the animation tests: clips built with the content toolkit's clip writer, whose
// bone 0 is translated by the frame number (so a skeleton shows which frame it holds), and an
// owner that records every blend.
#pragma once

#include "content/ArchiveWriter.h"
#include "content/ClipWriter.h"
#include "engine/animation/AnimationOwner.h"
#include "engine/animation/ClipData.h"
#include "engine/model/Bone.h"
#include "engine/model/Skeleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qvtest {

struct ClipBytes {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;

    zek::animation::ClipData view() const { return zek::animation::ClipData(*bytes, bytes); }
};

inline ClipBytes makeBytes(std::vector<std::uint8_t> bytes)
{
    return {std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))};
}

// A clip of frameCount frames of two bones (ids 100, 200); bone 0's translation x is the frame.
inline ClipBytes frameClip(std::uint32_t frameCount, float rate = 30.0f)
{
    content::ClipWriter writer(frameCount, rate);
    writer.bone(100, 0).bone(200, 0);
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        std::vector<content::ClipWriter::BonePose> bones(2);
        bones[0].translation = {static_cast<float>(f), 0.0f, 0.0f};
        bones[1].translation = {0.0f, static_cast<float>(f), 0.0f};
        writer.pose(f, 0, bones);
    }
    return makeBytes(*writer.build());
}

// The frame a skeleton of frameClip holds.
inline float heldFrame(const zek::model::Skeleton& skeleton) { return skeleton.getBone(0).translation.x; }

class RecordingOwner : public zek::animation::AnimationOwner {
public:
    struct Blend {
        float frame;
        float weight;
    };
    zek::model::Skeleton skeleton;
    std::vector<Blend> blends;

    void updateAnimation(const zek::model::Skeleton& layer, float weight) override
    {
        if (skeleton.getBoneCount() == 0) {
            skeleton.setBones(layer);
        }
        skeleton.blend(layer, weight);
        blends.push_back({heldFrame(layer), weight});
    }
};

} // namespace qvtest
