/*
 * Runs small scripts, assembled in memory, that set up and play animation clips through native
 * calls, and checks how script and animation hand control to each other. A script is started by
 * its function number, fills a request through natives and gives up control at a play. When that
 * animation ends inside the manager's update, the script goes on from there, and its globals show
 * how far it has come. The image must be attached before a start, and the clip source added before
 * a script plays from it.
 */
#include "AnimationFixture.h"
#include "content/ImageAssembler.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationSequencer.h"
#include "engine/animation/ClipSource.h"
#include "engine/scheduler/Clip.h"
#include "engine/scheduler/ClipTrack.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/vm/Program.h"

#include <map>

namespace {

using content::ImageAssembler;
using content::Op;
using zek::animation::AnimationManager;
using zek::animation::AnimationRequest;
using zek::animation::AnimationSequencer;
using zek::animation::ClipData;
using zek::animation::ClipSource;
using zek::util::Duration;
using Fn = ImageAssembler::Function;

// Answers clip archives (an archive whose clip entry holds the clip data) by clip id.
class MapClipSource : public ClipSource {
public:
    // Wraps the bare clip bytes in an archive under the clip entry tag, because findClipArchive()
    // answers with archives. Adding an id again replaces its archive.
    void add(std::uint32_t clipId, const qvtest::ClipBytes& clip)
    {
        content::ArchiveWriter writer;
        writer.entry(ClipData::kClipEntryTag, 0, *clip.bytes);
        m_archives[clipId] = std::make_shared<std::vector<std::uint8_t>>(*writer.build());
    }
    std::optional<Archive> findClipArchive(std::uint32_t clipId) override
    {
        const auto found = m_archives.find(clipId);
        if (found == m_archives.end()) {
            return std::nullopt;
        }
        return Archive { *found->second, found->second };
    }

private:
    std::map<std::uint32_t, std::shared_ptr<std::vector<std::uint8_t>>> m_archives;
};

// Pushes the argument before the call and returns the builder, so that a caller can chain what
// follows, as the signal test does with Op::Store.
Fn& nativeWith(Fn& f, std::int32_t argument, std::uint32_t function)
{
    return f.pushInt(argument).native(1, 0, function);
}

// The address is pushed first and the value on top of it, the order Op::Store needs. Offsets count
// bytes: a 32-bit value at 0 puts the next one at 4.
Fn& setGlobal(Fn& f, std::int32_t offset, std::int32_t value)
{
    return f.op(Op::AddrGlobal, offset).pushInt(value).op(Op::Store);
}

// The owner is declared before the manager, which takes its address, so it is built earlier and
// destroyed later. Clip 77 has the frames 0 to 19.
struct Fixture {
    qvtest::RecordingOwner owner;
    AnimationManager manager { &owner };
    std::shared_ptr<MapClipSource> source = std::make_shared<MapClipSource>();
    qvtest::ClipBytes clip = qvtest::frameClip(20);

    Fixture()
    {
        source->add(77, clip);
        manager.addClipSource(source);
    }
    void attach(ImageAssembler& assembler) { manager.setImage(zek::vm::Program::create(assembler.build())); }
};

TEST(AnimationSequencerTest, ScriptPlaysAClipAndGoesOnWhenItEnds)
{
    Fixture fx;
    ImageAssembler assembler(8);
    Fn& f = assembler.function(1);
    nativeWith(f, 2, AnimationSequencer::kNativeStartFrame);
    nativeWith(f, 6, AnimationSequencer::kNativeEndFrame);
    nativeWith(f, 3, AnimationSequencer::kNativeFadeIn);
    nativeWith(f, 77, AnimationSequencer::kNativePlay);
    // This store lies behind the play, where the script waits, so global 0 stays 0 until the clip
    // has ended.
    setGlobal(f, 0, 1);
    f.op(Op::End);
    fx.attach(assembler);

    // start() runs the script up to its first wait before it returns, so the animation can be
    // examined without an update.
    auto started = fx.manager.start(1);
    ASSERT_NE(started, nullptr);
    auto sequencer = std::dynamic_pointer_cast<AnimationSequencer>(started);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_TRUE(sequencer->isRunning());
    EXPECT_EQ(sequencer->globals()[0], 0); // waiting on the clip
    ASSERT_EQ(fx.manager.animationCount(), 1u);
    const auto& request = fx.manager.animation(0)->request();
    EXPECT_EQ(request.clipId, 77u);
    EXPECT_EQ(request.startFrame, 2);
    EXPECT_EQ(request.endFrame, 6);
    EXPECT_EQ(request.fadeInFrames, 3);
    EXPECT_FALSE(request.loops());
    // The sequencer's request is back to its defaults, with the sequencer's mask.
    EXPECT_EQ(sequencer->request().startFrame, 0);
    EXPECT_EQ(sequencer->request().mask, sequencer->mask());

    // From frame 2 at 30 frames a second, this step leads to frame 4 and the next to 7, past the
    // end at 6.
    fx.manager.update(Duration { 2, 30 });
    EXPECT_EQ(sequencer->globals()[0], 0);
    fx.manager.update(Duration { 3, 30 }); // passes frame 6: the animation ends and resumes the script
    EXPECT_EQ(sequencer->globals()[0], 1);
    EXPECT_EQ(sequencer->state(), zek::vm::Vm::kEnded);
    EXPECT_EQ(fx.manager.animationCount(), 0u);
}

TEST(AnimationSequencerTest, LoopMaskAndUnknownClips)
{
    Fixture fx;
    ImageAssembler assembler;
    Fn& f = assembler.function(1);
    nativeWith(f, 0x4, AnimationSequencer::kNativeMask);
    nativeWith(f, 77, AnimationSequencer::kNativePlayLoop);
    nativeWith(f, 12345, AnimationSequencer::kNativePlay); // no source has it: nothing plays
    f.op(Op::End);
    fx.attach(assembler);

    auto sequencer = std::dynamic_pointer_cast<AnimationSequencer>(fx.manager.start(1));
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(sequencer->mask(), 0x4u);
    ASSERT_EQ(fx.manager.animationCount(), 1u);
    auto animation = fx.manager.animation(0);
    EXPECT_TRUE(animation->request().loops());
    EXPECT_EQ(animation->request().mask, 0x4u);

    // The unknown clip yields all the same; the script goes on at its next run.
    sequencer->run();
    EXPECT_TRUE(sequencer->isRunning());
    EXPECT_EQ(fx.manager.animationCount(), 1u);
    // The looping play yields too: start() stopped there, the first run() stopped at the unknown
    // clip, and this one reaches End.
    sequencer->run();
    EXPECT_EQ(sequencer->state(), zek::vm::Vm::kEnded);
}

TEST(AnimationSequencerTest, SignalAsksTheNewestAnimationOnChannelOne)
{
    Fixture fx;
    auto scheduler = std::make_shared<zek::scheduler::Scheduler>();
    auto track = std::make_shared<zek::scheduler::ClipTrack>();
    scheduler->addTrack(track);
    auto marker = scheduler->createClip(9);
    marker->setRange(0, 10);
    track->addClip(marker);
    // The animation must be playing, with its marker active, before the script starts: both
    // signals are asked during start().
    auto animation = fx.manager.play(fx.clip.view(), AnimationRequest {});
    animation->addScheduler(scheduler);
    fx.manager.update(Duration { 1, 30 });
    ASSERT_TRUE(marker->isActive());

    ImageAssembler assembler(8);
    Fn& f = assembler.function(1);
    f.op(Op::AddrGlobal, 0);
    nativeWith(f, 9, AnimationSequencer::kNativeSignal).op(Op::Store);
    f.op(Op::AddrGlobal, 4);
    nativeWith(f, 8, AnimationSequencer::kNativeSignal).op(Op::Store);
    f.op(Op::Yield).op(Op::End);
    fx.attach(assembler);
    auto sequencer = fx.manager.start(1);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(sequencer->globals(), (std::vector<std::uint8_t> { 1, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST(AnimationSequencerTest, CancelledSequencersAreRemovedAtTheNextUpdate)
{
    Fixture fx;
    ImageAssembler assembler;
    assembler.function(1).op(Op::Yield).op(Op::End);
    fx.attach(assembler);
    auto first = fx.manager.start(1);
    auto second = fx.manager.start(1);
    ASSERT_NE(second, nullptr);
    // The first script still waits at its Yield when the second start cancels it. That only marks
    // it, so both are counted until the update.
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(fx.manager.sequencerCount(), 2u);
    fx.manager.update(Duration { 0, 1000 }); // removal happens even without a time step
    ASSERT_EQ(fx.manager.sequencerCount(), 1u);
    EXPECT_EQ(fx.manager.sequencer(0), second);
}

TEST(AnimationSequencerTest, ScriptOutlivingItsManagerIsHarmless)
{
    // Declared outside the block so that it outlives the fixture, and the manager with it.
    std::shared_ptr<zek::animation::Animation> animation;
    {
        Fixture fx;
        ImageAssembler assembler;
        Fn& f = assembler.function(1);
        nativeWith(f, 77, AnimationSequencer::kNativePlay);
        // The script waits at the first play, so this second one is reached when the animation
        // finishes, after the manager has been destroyed.
        nativeWith(f, 77, AnimationSequencer::kNativePlay);
        f.op(Op::End);
        fx.attach(assembler);
        ASSERT_NE(fx.manager.start(1), nullptr);
        animation = fx.manager.animation(0);
    }
    // The animation still holds the script, whose manager is gone: playing finds no manager.
    animation->advance(Duration { 100, 1 });
    EXPECT_TRUE(animation->isFinished());
}

} // namespace
