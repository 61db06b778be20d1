// The layer stack of one model object: plays clips, advances the playing animations with the
// frame's time step, lets a full-weight layer take channels from the layers below and blends each
// layer's pose into its owner. Also the manager of the object's animation scripts.
#pragma once

#include "engine/util/Duration.h"
#include "engine/vm/SequencerManager.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zek::animation {

class Animation;
class AnimationOwner;
class ClipData;
class ClipSource;
struct AnimationRequest;

class AnimationManager : public vm::SequencerManager {
public:
    // The owner is not owned; it outlives its manager.
    explicit AnimationManager(AnimationOwner* owner);
    ~AnimationManager() override;

    std::shared_ptr<vm::Sequencer> createSequencer(std::shared_ptr<const vm::Program> image,
                                                   std::uint32_t functionId) override;

    // Plays the request on the clip; empty when the clip data is not valid (nothing changes then).
    std::shared_ptr<Animation> play(const ClipData& clip, const AnimationRequest& request);
    // Plays the clip that the first answering clip source holds for the request's clip id.
    std::shared_ptr<Animation> playClip(const AnimationRequest& request);
    void update(const util::Duration& step);
    // The newest animation's root-bone motion since the previous query.
    glm::mat4 rootMotion(std::uint32_t boneId);
    bool signal(std::int32_t value, std::uint32_t channelMask) const;

    void addClipSource(std::shared_ptr<ClipSource> source);

    AnimationOwner* owner() const { return m_owner; }
    std::size_t animationCount() const { return m_animations.size(); }
    const std::shared_ptr<Animation>& animation(std::size_t index) const { return m_animations[index]; }

private:
    AnimationOwner* m_owner;
    std::vector<std::shared_ptr<ClipSource>> m_clipSources;
    std::vector<std::shared_ptr<Animation>> m_animations; // oldest first
};

} // namespace zek::animation
