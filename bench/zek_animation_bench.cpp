// Animation cost per frame: 136 animated skeletons (the model objects of a full table), each with
// a looping base layer and a looping upper layer, advanced by one 60 fps step and blended into
// the owner's skeleton, as a model object's update does.

#include "content/ClipWriter.h"
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationOwner.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/animation/ClipData.h"
#include "engine/model/Bone.h"
#include "engine/model/Skeleton.h"
#include "engine/util/Duration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 136;

// A posed skeleton, as a model object keeps one.
class SkeletonOwner : public zek::animation::AnimationOwner {
public:
    zek::model::Skeleton skeleton;
    void updateAnimation(const zek::model::Skeleton& layer, float weight) override
    {
        if (skeleton.getBoneCount() == 0) {
            skeleton.setBones(layer);
        }
        skeleton.blend(layer, weight);
    }
};

// A clip of the given bones in a chain, every frame posed with scale, colour and texture offset.
std::shared_ptr<std::vector<std::uint8_t>> makeClip(int bones, int frames)
{
    content::ClipWriter writer(static_cast<std::uint32_t>(frames), 30.0f);
    for (int b = 0; b < bones; ++b) {
        writer.bone(static_cast<std::uint32_t>(1000 + b), b == 0 ? 0 : b - 1);
    }
    for (int f = 0; f < frames; ++f) {
        std::vector<content::ClipWriter::BonePose> pose(static_cast<std::size_t>(bones));
        for (int b = 0; b < bones; ++b) {
            const float angle = 0.05f * static_cast<float>(f + b);
            auto& p = pose[static_cast<std::size_t>(b)];
            p.rotation = {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)};
            p.translation = {0.1f * static_cast<float>(b), 0.0f, 0.01f * static_cast<float>(f)};
            p.scale = {1.0f, 1.0f + 0.01f * static_cast<float>(f), 1.0f};
            p.colour = {255, 255, static_cast<std::uint8_t>(f * 4), 255};
            p.textureOffset = {0.01f * static_cast<float>(f), 0.0f};
        }
        writer.pose(static_cast<std::uint32_t>(f),
                    content::ClipWriter::kScale | content::ClipWriter::kColour | content::ClipWriter::kTextureOffset,
                    pose);
    }
    return std::make_shared<std::vector<std::uint8_t>>(*writer.build());
}

void BM_AnimationFrame(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    const auto bytes = makeClip(bones, 60);
    const zek::animation::ClipData clip(*bytes, bytes);

    std::vector<std::unique_ptr<SkeletonOwner>> owners;
    std::vector<std::unique_ptr<zek::animation::AnimationManager>> managers;
    for (int i = 0; i < kObjects; ++i) {
        owners.push_back(std::make_unique<SkeletonOwner>());
        managers.push_back(std::make_unique<zek::animation::AnimationManager>(owners.back().get()));
        zek::animation::AnimationRequest base;
        base.flags = zek::animation::AnimationRequest::kLoop;
        base.startFrame = i % 30; // objects out of step with each other
        managers.back()->play(clip, base);
        zek::animation::AnimationRequest upper;
        upper.flags = zek::animation::AnimationRequest::kLoop;
        upper.mask = 0x2;
        upper.fadeInFrames = 20; // blends below full weight for its first 20 frames of each round
        managers.back()->play(clip, upper);
    }

    const zek::util::Duration step{1000.0 / 60.0, 1000.0};
    for (auto _ : state) {
        for (auto& manager : managers) {
            manager->update(step);
        }
        benchmark::DoNotOptimize(owners.front()->skeleton.getBone(0).localMatrix);
    }
    state.counters["objects"] = kObjects;
    state.counters["layers"] = 2;
    state.counters["time_per_object"] = benchmark::Counter(
        static_cast<double>(kObjects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_AnimationFrame)->Arg(8)->Arg(24)->Arg(64)->Unit(benchmark::kMicrosecond);
