// Plays arbitrary bytes as clip data on two layers and samples every frame it claims (up to a
// bound), with root motion queries, as a model object's updates would.

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationOwner.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/animation/ClipData.h"
#include "engine/model/Skeleton.h"
#include "engine/util/Duration.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

class Owner : public zek::animation::AnimationOwner {
public:
    zek::model::Skeleton skeleton;
    void updateAnimation(const zek::model::Skeleton& layer, float weight) override
    {
        // The first layer to arrive with the skeleton still empty supplies the bones; later layers
        // blend into that same skeleton.
        if (skeleton.getBoneCount() == 0) {
            skeleton.setBones(layer);
        }
        skeleton.blend(layer, weight);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zek::animation::ClipData clip(std::span<const std::uint8_t>(data, size));
    if (auto skeleton = clip.makeSkeleton()) {
        // The frame count comes from the input, so it is capped to bound the work: a claim of 1000
        // samples frames 0 to 63, a claim of 10 samples 0 to 9.
        const std::uint32_t frames = std::min<std::uint32_t>(clip.frameCount(), 64);
        for (std::uint32_t f = 0; f < frames; ++f) {
            clip.samplePose(*skeleton, f);
        }
        std::vector<glm::mat4> matrices(skeleton->getBoneCount());
        skeleton->computeMatrices(matrices);
    }
    // Declared before the manager, which is given its address, and so destroyed after it. This
    // part runs even when the clip yielded no skeleton.
    Owner owner;
    zek::animation::AnimationManager manager(&owner);
    zek::animation::AnimationRequest base;
    base.flags = zek::animation::AnimationRequest::kLoop;
    manager.play(clip, base);
    zek::animation::AnimationRequest upper;
    upper.mask = 0x2;
    // A negative start and two-frame fades take the second layer through the edges of its timing
    // while the looping base layer plays the same clip.
    upper.startFrame = -3;
    upper.fadeInFrames = 2;
    upper.fadeOutFrames = 2;
    manager.play(clip, upper);
    for (int i = 0; i < 8; ++i) {
        manager.update(zek::util::Duration{100, 1000});
        manager.rootMotion(0);
    }
    return 0;
}
