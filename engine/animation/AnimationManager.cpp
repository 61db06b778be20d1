/*
 * Keeps a stack of playing animations, oldest at the bottom, and blends them upwards into the
 * owner's skeleton. play() takes the requested channels from the layers already there and puts the
 * new one on top; update() then advances each layer, drops those that finished or were stopped,
 * and hands the remaining poses to the owner with their weights. Advancing can run listeners and
 * scripts that call back into play(), so update() allows for the stack changing under it.
 */
#include "engine/animation/AnimationManager.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationOwner.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/animation/AnimationSequencer.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/ClipSource.h"
#include "engine/binary/Archive.h"

#include <algorithm>

namespace zek::animation {

AnimationManager::AnimationManager(AnimationOwner* owner)
    : m_owner(owner)
{
}

AnimationManager::~AnimationManager() = default;

std::shared_ptr<vm::Sequencer> AnimationManager::createSequencer(std::shared_ptr<const vm::Program> image,
                                                                 std::uint32_t functionId)
{
    return std::make_shared<AnimationSequencer>(std::move(image), functionId, this);
}

void AnimationManager::addClipSource(std::shared_ptr<ClipSource> source)
{
    if (source) {
        m_clipSources.push_back(std::move(source));
    }
}

std::shared_ptr<Animation> AnimationManager::play(const ClipData& clip, const AnimationRequest& request)
{
    if (!clip.isValid()) {
        return {};
    }
    // Layers left without channels are only marked stopped here; the next update() erases them.
    if (request.mask != 0) {
        for (const auto& playing : m_animations) {
            playing->removeChannels(request.mask);
        }
    }
    auto animation = std::make_shared<Animation>(clip, request);
    // The first animation poses the owner at once, so its start frame shows before any update. The
    // test must come before the push below, which makes the stack non-empty.
    if (m_animations.empty() && m_owner && animation->skeleton()) {
        m_owner->updateAnimation(*animation->skeleton(), 1.0f);
    }
    m_animations.push_back(animation);
    return animation;
}

std::shared_ptr<Animation> AnimationManager::playClip(const AnimationRequest& request)
{
    for (std::size_t i = 0; i < m_clipSources.size(); ++i) {
        const auto archive = m_clipSources[i]->findClipArchive(request.clipId);
        if (!archive) {
            continue;
        }
        const binary::Archive clips(archive->bytes.data(), static_cast<std::uint32_t>(archive->bytes.size()));
        const auto entry = clips.findEntry(ClipData::kClipEntryTag, 0);
        const auto data = entry ? clips.entryData(*entry) : std::nullopt;
        // The first source that answers decides: if its archive lacks the clip entry, later
        // sources are not tried.
        if (!data) {
            return {};
        }
        return play(ClipData(*data, archive->keepAlive), request);
    }
    return {};
}

void AnimationManager::update(const util::Duration& step)
{
    removeCancelled();
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(step.seconds() > 0.0)) {
        return;
    }
    for (std::size_t i = 0; i < m_animations.size();) {
        // A copy, not a reference: play() called during advance() may reallocate the vector.
        const std::shared_ptr<Animation> animation = m_animations[i];
        animation->advance(step);
        // A listener or a resumed script may have changed the stack: find the animation again.
        if (i >= m_animations.size() || m_animations[i] != animation) {
            const auto found = std::find(m_animations.begin(), m_animations.end(), animation);
            if (found == m_animations.end()) {
                continue;
            }
            i = static_cast<std::size_t>(found - m_animations.begin());
        }
        if (animation->isFinished() || animation->isStopped()) {
            // The index stays, since the next layer has moved into this place. If the bottom layer
            // goes, its successor becomes index 0.
            m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The bottom layer has nothing beneath it to blend with, so its fades are ignored and its
        // pose is taken whole.
        const float weight = i == 0 ? 1.0f : animation->weight();
        if (weight >= 1.0f) {
            // The layers below were already blended in this pass, so one that loses its last
            // channel here is erased in the next update.
            for (std::size_t below = 0; below < i; ++below) {
                m_animations[below]->removeChannels(animation->request().mask);
            }
        }
        if (m_owner && animation->skeleton()) {
            m_owner->updateAnimation(*animation->skeleton(), weight);
        }
        ++i;
    }
}

glm::mat4 AnimationManager::rootMotion(std::uint32_t boneId)
{
    glm::mat4 result(1.0f);
    // Every layer is asked although only the last answer is kept, because asking moves that
    // layer's reference pose. Skipping lower layers would let their motion pile up until one of
    // them became the newest.
    for (const auto& animation : m_animations) {
        result = animation->rootMotionDelta(boneId);
    }
    return result;
}

bool AnimationManager::signal(std::int32_t value, std::uint32_t channelMask) const
{
    // The newest layer holding any of the channels answers alone; if it says no, older layers are
    // not asked.
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        if (((*it)->request().mask & channelMask) != 0) {
            return (*it)->isClipActive(value);
        }
    }
    return false;
}

} // namespace zek::animation
