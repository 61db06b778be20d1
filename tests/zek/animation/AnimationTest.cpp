/*
 * Checks first how a single animation moves through its frame range, and then how a manager stacks
 * several of them and blends them into an owner. In the test clips bone 0 stands at x equal to the
 * frame number, so a held pose tells which frame was sampled, and the recording owner keeps the
 * frame and weight of each blend. Steps are given in frames at 30 a second, the rate of the clips,
 * so positions can be added up by hand. Playing takes channels from older animations at once,
 * while advancing, blending and erasing happen in the manager's update, apart from the first blend
 * of a lone animation.
 */
#include "AnimationFixture.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/scheduler/Clip.h"
#include "engine/scheduler/ClipTrack.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/util/Duration.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace {

using qvtest::frameClip;
using qvtest::heldFrame;
using qvtest::RecordingOwner;
using zek::animation::Animation;
using zek::animation::AnimationManager;
using zek::animation::AnimationRequest;
using zek::util::Duration;

// A step of n frames at 30 frames per second.
Duration frames(double n) { return Duration{n, 30.0}; }

// Leaves the fades at none and the mask at all channels. An end of 0 stands for the last frame, so
// range(0, 0) plays the whole clip.
AnimationRequest range(std::int32_t start, std::int32_t end, std::uint32_t flags = 0)
{
    AnimationRequest request;
    request.startFrame = start;
    request.endFrame = end;
    request.flags = flags;
    return request;
}

// Counts notifications and keeps the position seen during the last loop call. The initial -1 lies
// outside the positions an animation can have, so it means that no loop was told.
struct CountingListener : Animation::Listener {
    int finished = 0;
    int loops = 0;
    double positionAtLoop = -1;
    void onAnimationFinished(Animation&) override { ++finished; }
    void onAnimationLoop(Animation& animation) override
    {
        ++loops;
        positionAtLoop = animation.position();
    }
};

TEST(AnimationTest, RequestRangeIsNormalised)
{
    struct Case {
        std::int32_t start, end, expectedStart, expectedEnd;
    };
    // The clip's last frame is 9. Negative values are added to it: -50 gives -41, which is held at
    // 0, and -2 gives 7. In the last row the end comes out as 0 and stays there; it is not taken
    // for the 0 that means the last frame.
    const Case cases[] = {
        {-3, 0, 6, 9},  // counts back from the last frame; end 0 is the last frame
        {20, 0, 9, 9},  // start clamped to the last frame: an empty range
        {2, 5, 2, 5},
        {5, 2, 5, 5},   // end raised to the start
        {0, 50, 0, 9},  // end clamped to the last frame
        {-50, -2, 0, 7},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(), 0, 0},
    };
    const auto clip = frameClip(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        Animation animation(clip.view(), range(c.start, c.end));
        EXPECT_EQ(animation.request().startFrame, c.expectedStart);
        EXPECT_EQ(animation.request().endFrame, c.expectedEnd);
        // Nothing has been advanced yet: the constructor itself sets the position to the
        // normalised start and samples that frame.
        EXPECT_EQ(animation.position(), c.expectedStart);
        ASSERT_NE(animation.skeleton(), nullptr);
        EXPECT_EQ(heldFrame(*animation.skeleton()), static_cast<float>(c.expectedStart));
    }
}

TEST(AnimationTest, EmptyRangeNeverAdvancesOrFinishes)
{
    const auto clip = frameClip(10);
    // This request becomes 9 to 9. The position already equals the end, yet a step must neither
    // move it nor count as finishing.
    auto animation = std::make_shared<Animation>(clip.view(), range(20, 0));
    CountingListener listener;
    animation->addListener(&listener);
    animation->advance(frames(100));
    EXPECT_EQ(animation->position(), 9.0);
    EXPECT_FALSE(animation->isFinished());
    EXPECT_EQ(listener.finished, 0);
}

TEST(AnimationTest, StepMovesByRateTimesSeconds)
{
    const auto clip = frameClip(40, 30.0f);
    auto animation = std::make_shared<Animation>(clip.view(), range(0, 0));
    // 100/1000 of a second at 30 frames a second is 3 frames. The next step adds 1.5, and the pose
    // comes from the whole frame below 4.5, without mixing in frame 5.
    animation->advance(Duration{100, 1000});
    EXPECT_DOUBLE_EQ(animation->position(), 3.0);
    EXPECT_EQ(heldFrame(*animation->skeleton()), 3.0f);
    animation->advance(Duration{50, 1000}); // 4.5: frame 4 is sampled
    EXPECT_EQ(heldFrame(*animation->skeleton()), 4.0f);
}

TEST(AnimationTest, LoopWrapsNotifiesOnceAndDropsTheFadeIn)
{
    const auto clip = frameClip(10);
    AnimationRequest request = range(2, 8, AnimationRequest::kLoop);
    request.fadeInFrames = 4;
    auto animation = std::make_shared<Animation>(clip.view(), request);
    CountingListener listener;
    animation->addListener(&listener);
    // The range is 6 frames long. From 2 this step leads to 7.5, still inside; the next reaches 9,
    // past the end at 8, and wraps to 9 - 6 = 3.
    animation->advance(frames(5.5));
    EXPECT_DOUBLE_EQ(animation->position(), 7.5);
    EXPECT_EQ(listener.loops, 0);
    animation->advance(frames(1.5));
    EXPECT_DOUBLE_EQ(animation->position(), 3.0);
    EXPECT_EQ(listener.loops, 1);
    EXPECT_DOUBLE_EQ(listener.positionAtLoop, 7.5); // told before the position moves
    // The fade-in belongs to the first round. If it stayed in the request, the weight would drop
    // again after each wrap.
    EXPECT_EQ(animation->request().fadeInFrames, 0);
    EXPECT_EQ(heldFrame(*animation->skeleton()), 3.0f);
    EXPECT_FALSE(animation->isFinished());
    // A step of several rounds wraps into the range.
    animation->advance(frames(6 * 3 + 1));
    EXPECT_DOUBLE_EQ(animation->position(), 4.0);
    // The step went from 3 to 22, which is 20 frames past the start; 20 modulo 6 leaves 2, hence
    // position 4. Several rounds in one step still give one notification.
    EXPECT_EQ(listener.loops, 2);
}

TEST(AnimationTest, FinishKeepsTheLastSampledPose)
{
    const auto clip = frameClip(10);
    auto animation = std::make_shared<Animation>(clip.view(), range(0, 5));
    CountingListener listener;
    animation->addListener(&listener);
    animation->advance(frames(4.5));
    EXPECT_EQ(heldFrame(*animation->skeleton()), 4.0f);
    // 4.5 + 2 passes the end at 5. The animation finishes without sampling again, so frame 4 stays
    // in the skeleton, and later steps do not tell the listener a second time.
    animation->advance(frames(2));
    EXPECT_TRUE(animation->isFinished());
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(heldFrame(*animation->skeleton()), 4.0f);
    animation->advance(frames(2));
    EXPECT_EQ(listener.finished, 1);
}

TEST(AnimationTest, WeightFollowsFades)
{
    const auto clip = frameClip(30);
    AnimationRequest request = range(0, 20);
    request.fadeInFrames = 10;
    request.fadeOutFrames = 4;
    auto animation = std::make_shared<Animation>(clip.view(), request);
    struct Point {
        double frame;
        float weight;
    };
    // The weight rises as frame / 10 up to frame 10 and falls as (20 - frame) / 4 from frame 16,
    // so frame 18 gives 2 / 4. The points stop short of 20, where the animation would finish.
    const Point points[] = {{0, 0.0f}, {5, 0.5f}, {10, 1.0f}, {16, 1.0f}, {18, 0.5f}, {19, 0.25f}};
    double at = 0;
    for (const Point& p : points) {
        // advance() takes a step and not a position, so the previous point is subtracted.
        animation->advance(frames(p.frame - at));
        at = p.frame;
        EXPECT_FLOAT_EQ(animation->weight(), p.weight) << "frame " << p.frame;
    }
}

TEST(AnimationTest, NonFiniteStepIsIgnored)
{
    const auto clip = frameClip(10);
    // Wrapping an infinite or NaN position has no usable result, so such a step has to be dropped
    // before it touches the position of a looping animation.
    auto animation = std::make_shared<Animation>(clip.view(), range(0, 0, AnimationRequest::kLoop));
    animation->advance(Duration{std::numeric_limits<double>::quiet_NaN(), 1000});
    animation->advance(Duration{std::numeric_limits<double>::infinity(), 1000});
    EXPECT_EQ(animation->position(), 0.0);
}

TEST(AnimationTest, RootMotionDeltaIsTheMotionSinceTheLastQuery)
{
    const auto clip = frameClip(10);
    auto animation = std::make_shared<Animation>(clip.view(), range(0, 0));
    animation->advance(frames(2));
    // Asking has a side effect: the pose it reads becomes the reference for the next query. That
    // is why the second query yields 3, the frames advanced since, and not 5.
    glm::mat4 first = animation->rootMotionDelta(100);
    EXPECT_EQ(first[3], glm::vec4(2, 0, 0, 1));
    animation->advance(frames(3));
    glm::mat4 second = animation->rootMotionDelta(100);
    EXPECT_NEAR(second[3].x, 3.0f, 1e-5f);
    // A bone id the clip does not have gives the identity, that is, no motion.
    EXPECT_EQ(animation->rootMotionDelta(999), glm::mat4(1.0f));
}

// Keeps the span passed to each update, so a test can see how an advance was cut to the clip's own
// range.
class RecordingClip : public zek::scheduler::Clip {
public:
    using Clip::Clip;
    std::vector<std::pair<float, float>> updates;
    int enters = 0, leaves = 0;
    void onEnter() override { ++enters; }
    void onUpdate(float from, float to) override { updates.push_back({from, to}); }
    void onLeave() override { ++leaves; }
};

TEST(AnimationTest, SchedulersSeeTheFramesEachAdvanceCovers)
{
    const auto clip = frameClip(20);
    auto scheduler = std::make_shared<zek::scheduler::Scheduler>();
    auto track = std::make_shared<zek::scheduler::ClipTrack>();
    scheduler->addTrack(track);
    auto marker = std::make_shared<RecordingClip>(scheduler, 7);
    marker->setRange(3, 6);
    track->addClip(marker);

    // No owner is needed here: the animation is advanced directly and no blend is looked at.
    AnimationManager manager(nullptr);
    auto animation = manager.play(clip.view(), range(0, 10, AnimationRequest::kLoop));
    animation->addScheduler(scheduler);
    // The marker covers 3 to 6. Going from 0 to 4 enters it with the span 3 to 4; going on to 8
    // gives 4 to 6 and leaves it.
    animation->advance(frames(4));
    EXPECT_TRUE(animation->isClipActive(7));
    EXPECT_TRUE(manager.signal(7, 1));
    EXPECT_FALSE(manager.signal(8, 1));
    animation->advance(frames(4));
    EXPECT_FALSE(animation->isClipActive(7));
    // Looping past the end fires the tail and then the head of the range: 8 -> 10, 0 -> 4.
    animation->advance(frames(6));
    EXPECT_EQ(marker->enters, 2);
    EXPECT_EQ(marker->leaves, 1);
    // The third span comes from the head of the second round. The marker is entered again at 3 and
    // still active at 4, which makes two enters but one leave.
    EXPECT_EQ(marker->updates, (std::vector<std::pair<float, float>>{{3, 4}, {4, 6}, {3, 4}}));
}

TEST(AnimationManagerTest, FirstAnimationIsAppliedAtOnce)
{
    RecordingOwner owner;
    AnimationManager manager(&owner);
    const auto clip = frameClip(10);
    manager.play(clip.view(), range(4, 0));
    // With nothing else playing, the start frame is blended inside play() at full weight, so the
    // owner has a pose before the first update.
    ASSERT_EQ(owner.blends.size(), 1u);
    EXPECT_EQ(owner.blends[0].weight, 1.0f);
    EXPECT_EQ(owner.blends[0].frame, 4.0f);
    EXPECT_EQ(heldFrame(owner.skeleton), 4.0f);
    // A second one waits for the next update.
    manager.play(clip.view(), range(5, 0));
    EXPECT_EQ(owner.blends.size(), 1u);
}

TEST(AnimationManagerTest, FinishedAnimationIsErasedWithoutItsLastBlend)
{
    RecordingOwner owner;
    AnimationManager manager(&owner);
    const auto clip = frameClip(10);
    auto animation = manager.play(clip.view(), range(0, 3));
    CountingListener listener;
    animation->addListener(&listener);
    // Drops the blend that play() made at once, so that the counts below come from the updates.
    owner.blends.clear();
    manager.update(frames(2));
    EXPECT_EQ(owner.blends.size(), 1u);
    // 2 + 2 passes the end at 3. The listener is told and the animation erased in this same
    // update, before it could blend again.
    manager.update(frames(2));
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(manager.animationCount(), 0u);
    EXPECT_EQ(owner.blends.size(), 1u);
}

TEST(AnimationManagerTest, ChannelMasks)
{
    const auto clip = frameClip(30);
    {
        SCOPED_TRACE("the default mask stops every playing animation");
        AnimationManager manager(nullptr);
        auto a = manager.play(clip.view(), range(0, 0));
        AnimationRequest partial = range(0, 0);
        partial.mask = 0x3;
        auto b = manager.play(clip.view(), partial);
        auto c = manager.play(clip.view(), range(0, 0));
        // The second animation took channels 0x3 from the first, and the third took what both had
        // left. An animation that loses its last channel is stopped at once but stays in the stack
        // until the next update.
        EXPECT_TRUE(a->isStopped());
        EXPECT_TRUE(b->isStopped());
        EXPECT_FALSE(c->isStopped());
        manager.update(frames(1));
        ASSERT_EQ(manager.animationCount(), 1u);
        EXPECT_EQ(manager.animation(0), c);
    }
    {
        SCOPED_TRACE("mask 0 takes nothing");
        AnimationManager manager(nullptr);
        auto a = manager.play(clip.view(), range(0, 0));
        AnimationRequest none = range(0, 0);
        none.mask = 0;
        auto b = manager.play(clip.view(), none);
        EXPECT_EQ(a->request().mask, AnimationRequest::kAllChannels);
        manager.update(frames(1));
        // An animation that asked for no channels is not treated as one that lost them all: it
        // stays in the stack.
        EXPECT_EQ(manager.animationCount(), 2u);
        EXPECT_FALSE(a->isStopped());
    }
    {
        SCOPED_TRACE("a disjoint mask leaves the other channels");
        AnimationManager manager(nullptr);
        AnimationRequest low = range(0, 0);
        low.mask = 0x1;
        AnimationRequest high = range(0, 0);
        high.mask = 0x2;
        auto a = manager.play(clip.view(), low);
        manager.play(clip.view(), high);
        EXPECT_FALSE(a->isStopped());
        EXPECT_EQ(a->request().mask, 0x1u);
    }
}

TEST(AnimationManagerTest, FadingLayerBlendsByWeightAndKeepsTheBaseBelow)
{
    RecordingOwner owner;
    AnimationManager manager(&owner);
    const auto clip = frameClip(30);
    auto base = manager.play(clip.view(), range(0, 0, AnimationRequest::kLoop));
    AnimationRequest layerRequest = range(0, 0, AnimationRequest::kLoop);
    layerRequest.mask = 0x2;
    layerRequest.fadeInFrames = 10;
    auto layer = manager.play(clip.view(), layerRequest);
    // Playing takes the layer's channel from the base, which keeps the others.
    EXPECT_EQ(base->request().mask, 0xFFFFFFFDu);
    owner.blends.clear();

    manager.update(frames(5));
    // Blends run from the oldest animation to the newest. The base comes first at full weight,
    // then the layer at 5 / 10 of its fade-in.
    ASSERT_EQ(owner.blends.size(), 2u);
    EXPECT_EQ(owner.blends[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(owner.blends[1].weight, 0.5f);
    EXPECT_EQ(base->request().mask, 0xFFFFFFFDu);

    owner.blends.clear();
    manager.update(frames(5));
    manager.update(frames(3));
    // Two updates with two blends each. The last entry is the layer at frame 13, past its 10
    // frames of fade-in. Even at full weight it leaves the base playing, with its mask unchanged.
    ASSERT_EQ(owner.blends.size(), 4u);
    EXPECT_EQ(owner.blends[3].weight, 1.0f);
    EXPECT_EQ(base->request().mask, 0xFFFFFFFDu);
    EXPECT_FALSE(base->isStopped());
    EXPECT_EQ(manager.animationCount(), 2u);
    // The owner's pose is the layer's at full weight.
    EXPECT_EQ(heldFrame(owner.skeleton), 13.0f);
}

// A listener may start the next clip from inside the notification; the manager walks its stack
// by index, so the new animation is played in the same update and nothing is skipped.
TEST(AnimationManagerTest, ListenerMayPlayTheNextClipWhenTold)
{
    RecordingOwner owner;
    AnimationManager manager(&owner);
    const auto clip = frameClip(10);
    // Plays the follow-up from inside the finish call, which changes the manager's stack during
    // its own update. The two pointers must be set before that update runs.
    struct Chain : Animation::Listener {
        AnimationManager* manager = nullptr;
        const qvtest::ClipBytes* clip = nullptr;
        std::shared_ptr<Animation> next;
        int told = 0;
        void onAnimationFinished(Animation& animation) override
        {
            ++told;
            next = manager->play(clip->view(), range(5, 0));
            animation.addListener(this); // added while telling: told from the next notification on
        }
    } chain;
    chain.manager = &manager;
    chain.clip = &clip;
    auto first = manager.play(clip.view(), range(0, 2));
    first->addListener(&chain);
    // The first clip passes its end at 2 and is erased. The follow-up starts at 5 and receives the
    // same step of 3, which takes it to 8, short of its end at 9.
    manager.update(frames(3));
    EXPECT_EQ(chain.told, 1);
    ASSERT_EQ(manager.animationCount(), 1u);
    EXPECT_EQ(manager.animation(0), chain.next);
    EXPECT_EQ(heldFrame(*chain.next->skeleton()), 8.0f); // advanced in the same update
}

TEST(AnimationManagerTest, RootMotionComesFromTheNewestAnimation)
{
    AnimationManager manager(nullptr);
    const auto clip = frameClip(30);
    EXPECT_EQ(manager.rootMotion(100), glm::mat4(1.0f));
    // The masks do not overlap, so both animations keep playing and the choice between them rests
    // on their age alone.
    AnimationRequest low = range(0, 0, AnimationRequest::kLoop);
    low.mask = 1;
    AnimationRequest high = range(10, 0, AnimationRequest::kLoop);
    high.mask = 2;
    manager.play(clip.view(), low);
    manager.play(clip.view(), high);
    // The first query has no earlier one to compare with and returns the bone's whole translation,
    // 10. After two more frames the result is the difference, 12 - 10.
    EXPECT_EQ(manager.rootMotion(100)[3], glm::vec4(10, 0, 0, 1));
    manager.update(frames(2));
    EXPECT_NEAR(manager.rootMotion(100)[3].x, 2.0f, 1e-5f);
}

TEST(AnimationManagerTest, UpdateIgnoresSteps)
{
    RecordingOwner owner;
    AnimationManager manager(&owner);
    const auto clip = frameClip(10);
    auto animation = manager.play(clip.view(), range(0, 0));
    owner.blends.clear();
    // Zero, negative and zero-rate steps must neither move nor blend anything; the last would
    // otherwise divide by zero.
    manager.update(Duration{0, 1000});
    manager.update(Duration{-5, 1000});
    manager.update(Duration{5, 0});
    EXPECT_TRUE(owner.blends.empty());
    EXPECT_EQ(animation->position(), 0.0);
}

} // namespace
