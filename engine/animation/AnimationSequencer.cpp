/*
 * Lets a script start animations and wait for them. Native calls fill in m_request piece by piece,
 * and a play call sends it to the manager, attaches this script to the new animation and yields.
 * When that animation finishes it calls runIfRunning(), which continues the script. The settings
 * therefore have to come before the play call that uses them.
 */
#include "engine/animation/AnimationSequencer.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"

namespace zek::animation {

AnimationSequencer::AnimationSequencer(std::shared_ptr<const vm::Program> image, std::uint32_t functionId,
                                       AnimationManager* manager)
    : vm::Sequencer(std::move(image), functionId, manager)
{
}

AnimationManager* AnimationSequencer::animationManager() const
{
    // Only an AnimationManager makes these (the constructor takes one).
    return static_cast<AnimationManager*>(manager());
}

void AnimationSequencer::runIfRunning()
{
    if (isRunning()) {
        run();
    }
}

void AnimationSequencer::play(std::uint32_t clipId)
{
    m_request.clipId = clipId;
    AnimationManager* manager = animationManager();
    if (manager) {
        if (const std::shared_ptr<Animation> animation = manager->playClip(m_request)) {
            // The animation shares ownership of the script it will resume. This needs the script
            // to be held by a shared_ptr, as createSequencer() provides.
            animation->setSequencer(std::static_pointer_cast<AnimationSequencer>(shared_from_this()));
        }
    }
    // Range, fades and loop flag serve one play call only; the channel mask carries over. The
    // script yields even when no clip was found.
    m_request = AnimationRequest{};
    m_request.mask = mask();
    m_state = kYielded;
}

void AnimationSequencer::callNative(std::uint32_t module, std::uint32_t function,
                                    const std::vector<std::uint32_t>& args)
{
    if (module != 0 || args.empty()) {
        vm::Sequencer::callNative(module, function, args);
        return;
    }
    const std::uint32_t argument = args[0];
    switch (function) {
    case kNativePlayLoop:
        m_request.flags |= AnimationRequest::kLoop;
        play(argument);
        break;
    case kNativePlay:
        play(argument);
        break;
    case kNativeStartFrame:
        // Arguments are unsigned words, so a negative frame arrives wrapped: 0xFFFFFFFF becomes -1
        // and counts back from the last frame.
        m_request.startFrame = static_cast<std::int32_t>(argument);
        break;
    case kNativeEndFrame:
        m_request.endFrame = static_cast<std::int32_t>(argument);
        break;
    case kNativeFadeIn:
        m_request.fadeInFrames = static_cast<std::int32_t>(argument);
        break;
    case kNativeMask:
        // Stored in both places: the request uses it for the next play call, and play() restores
        // it from mask() after clearing the request.
        setMask(argument);
        m_request.mask = argument;
        break;
    case kNativeSignal: {
        AnimationManager* manager = animationManager();
        // Asks about channel bit 0 only, and pushes 0 when there is no manager, so the script gets
        // a result either way.
        pushResult(manager && manager->signal(static_cast<std::int32_t>(argument), 1) ? 1u : 0u);
        break;
    }
    default:
        vm::Sequencer::callNative(module, function, args);
        break;
    }
}

} // namespace zek::animation
