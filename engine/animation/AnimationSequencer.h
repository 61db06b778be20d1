// A sequencer with the animation natives: a script sets up a request, plays a clip, waits until
// it ends (the animation runs the sequencer again then) and asks about active clips.
#pragma once

#include "engine/animation/AnimationRequest.h"
#include "engine/vm/Sequencer.h"

namespace zek::animation {

class AnimationManager;

class AnimationSequencer : public vm::Sequencer {
public:
    static constexpr std::uint32_t kNativePlayLoop = 0x0cd9e59f;
    static constexpr std::uint32_t kNativePlay = 0x073e3ce2;
    static constexpr std::uint32_t kNativeStartFrame = 0x2ff393cb;
    static constexpr std::uint32_t kNativeEndFrame = 0x2394779b;
    static constexpr std::uint32_t kNativeFadeIn = 0x3196de2e;
    static constexpr std::uint32_t kNativeMask = 0x52502aec;
    static constexpr std::uint32_t kNativeSignal = 0x477ebbd8;

    AnimationSequencer(std::shared_ptr<const vm::Program> image, std::uint32_t functionId, AnimationManager* manager);

    void callNative(std::uint32_t module, std::uint32_t function, const std::vector<std::uint32_t>& args) override;
    // Runs the script on when it is still running (the animation it waited on finished).
    void runIfRunning();

    const AnimationRequest& request() const { return m_request; }

private:
    AnimationManager* animationManager() const;
    void play(std::uint32_t clipId);

    AnimationRequest m_request; // filled by the natives before playing
};

} // namespace zek::animation
