/*
 * Checks how clips turn the interval passed to Scheduler::update into enter, update and leave
 * hooks. The scheduler passes the interval to its tracks and they to their clips, so a track must
 * be added before its clips can be reached. A recording clip writes each hook to a log, and the
 * tests compare that log, order included. Further tests cover frame rounding, lookup by value, the
 * scheduler's destruction and a hook that adds clips during an update.
 */
#include "engine/scheduler/Clip.h"
#include "engine/scheduler/ClipTrack.h"
#include "engine/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using zek::scheduler::Clip;
using zek::scheduler::ClipTrack;
using zek::scheduler::Scheduler;

// Records every hook as text, e.g. "enter", "update 10 12", "leave".
class RecordingClip : public Clip {
public:
    // The clip keeps only a reference to the log, so no hook may run once the log is gone.
    RecordingClip(std::shared_ptr<Scheduler> owner, std::int32_t value, std::vector<std::string>& log)
        : Clip(owner, value)
        , m_log(log)
    {
    }
    void onEnter() override { m_log.push_back("enter"); }
    void onUpdate(float from, float to) override
    {
        // The casts keep the text short, and the expected logs hold whole frames only.
        m_log.push_back("update " + std::to_string(static_cast<int>(from)) + " "
                        + std::to_string(static_cast<int>(to)));
    }
    void onLeave() override { m_log.push_back("leave"); }

private:
    std::vector<std::string>& m_log;
};

struct Fixture {
    // Declared first and so destroyed last: an active clip can still write its "leave" while the
    // scheduler and track go down.
    std::vector<std::string> log;
    std::shared_ptr<Scheduler> scheduler = std::make_shared<Scheduler>();
    std::shared_ptr<ClipTrack> track = std::make_shared<ClipTrack>();

    Fixture() { scheduler->addTrack(track); }

    std::shared_ptr<RecordingClip> add(std::int32_t value, std::int32_t start, std::int32_t end)
    {
        auto clip = std::make_shared<RecordingClip>(scheduler, value, log);
        clip->setRange(start, end);
        track->addClip(clip);
        return clip;
    }
};

TEST(ClipTest, RangeEdgesEnterUpdateAndLeave)
{
    struct Case {
        const char* name;
        std::int32_t start, end;
        // Successive from/to pairs, all fed to the same clip.
        std::vector<std::pair<float, float>> updates;
        std::vector<std::string> expected;
        bool activeAfter;
    };
    // The interval is cut to the clip's range. For 10 to 20, the step 5 to 12 enters and reports
    // 10 to 12; the step 12 to 25 then reports 12 to 20 and leaves. Reaching the end counts as
    // leaving, and a start already at the end is no hit.
    const std::vector<Case> cases = {
        {"enters from before the range", 10, 20, {{5, 12}}, {"enter", "update 10 12"}, true},
        {"moves through and leaves at the end", 10, 20, {{5, 12}, {12, 25}},
         {"enter", "update 10 12", "update 12 20", "leave"}, false},
        {"beyond the range calls nothing", 10, 20, {{21, 30}}, {}, false},
        {"empty range enters, updates and leaves at once", 10, 10, {{5, 12}},
         {"enter", "update 10 10", "leave"}, false},
        {"empty range is not hit from inside", 10, 10, {{10, 10}}, {}, false},
        {"reaching the end exactly leaves", 10, 20, {{12, 20}}, {"enter", "update 12 20", "leave"}, false},
        {"a jump back out of the range leaves without update", 10, 20, {{12, 15}, {2, 4}},
         {"enter", "update 12 15", "leave"}, false},
        {"a jump over the whole range is a hit", 10, 20, {{5, 30}}, {"enter", "update 10 20", "leave"}, false},
        {"a range ending at the start of the update", 10, 20, {{20, 25}}, {}, false},
        {"4.9996 counts as frame 5", 5, 8, {{4.9996f, 6}}, {"enter", "update 5 6"}, true},
        {"4.9994 counts as frame 4", 5, 8, {{1, 4.9994f}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        auto clip = fx.add(1, c.start, c.end);
        // The clip keeps its active state between steps. That is why the jump from 15 back to 2
        // gives a leave, while an inactive clip would stay silent.
        for (const auto& [from, to] : c.updates) {
            fx.scheduler->update(from, to);
        }
        EXPECT_EQ(fx.log, c.expected);
        EXPECT_EQ(clip->isActive(), c.activeAfter);
    }
}

TEST(ClipTest, WholeFrameRoundsToThousandthsThenTruncates)
{
    // 4.9996 is 4999.6 thousandths, which rounds to 5000 and gives 5; 4.9994 rounds to 4999 and
    // truncates to 4. Truncation goes toward zero, so -1.5 gives -1.
    EXPECT_EQ(Clip::wholeFrame(4.9996f), 5);
    EXPECT_EQ(Clip::wholeFrame(4.9994f), 4);
    EXPECT_EQ(Clip::wholeFrame(-1.5f), -1);
    // Values with no integer counterpart have fixed results: NaN gives 0, and a number that is too
    // large gives the highest integer.
    EXPECT_EQ(Clip::wholeFrame(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Clip::wholeFrame(1e30f), std::numeric_limits<std::int32_t>::max());
}

TEST(SchedulerTest, IsActiveFindsAnActiveClipByValue)
{
    Fixture fx;
    fx.add(7, 0, 5);
    fx.add(8, 10, 20);
    // The interval lies past the range of clip 7 and inside that of clip 8; no clip has the value
    // 9.
    fx.scheduler->update(11, 12);
    EXPECT_TRUE(fx.scheduler->isActive(8));
    EXPECT_FALSE(fx.scheduler->isActive(7));
    EXPECT_FALSE(fx.scheduler->isActive(9));
}

TEST(SchedulerTest, DestructionLeavesOnlyActiveClips)
{
    std::vector<std::string> log;
    std::shared_ptr<RecordingClip> active;
    std::shared_ptr<RecordingClip> idle;
    {
        Fixture fx;
        active = fx.add(1, 0, 10);
        idle = fx.add(2, 50, 60);
        fx.scheduler->update(1, 2);
        // The enter and update just logged are dropped, leaving room for only what destruction
        // causes.
        fx.log.clear();
        // The clips don't keep their scheduler alive, so this reset destroys it. The active clip
        // gets its leave at that moment, the idle one gets nothing, and owner() is null
        // afterwards.
        fx.scheduler.reset();
        log = fx.log;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"leave"}));
    EXPECT_FALSE(active->isActive());
    EXPECT_FALSE(idle->isActive());
    EXPECT_EQ(active->owner(), nullptr);
}

TEST(SchedulerTest, CreateClipNeedsASharedScheduler)
{
    auto shared = std::make_shared<Scheduler>();
    auto clip = shared->createClip(42);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->value(), 42);
    EXPECT_EQ(clip->owner(), shared);
    EXPECT_EQ(clip->start(), 0);
    EXPECT_EQ(clip->end(), 0);

    Scheduler unowned;
    // A new clip needs a shared pointer to its scheduler. An object on the stack has none to give,
    // hence the exception.
    EXPECT_THROW(unowned.createClip(1), std::bad_weak_ptr);
}

// A clip hook that adds a clip to its own track must not upset the walk.
TEST(SchedulerTest, HookMayAddClipsDuringUpdate)
{
    struct GrowingClip : Clip {
        GrowingClip(std::shared_ptr<Scheduler> s, std::shared_ptr<ClipTrack> t)
            : Clip(s, 1)
            , track(std::move(t))
        {
        }
        void onEnter() override
        {
            // That many additions would make a vector reallocate, so a walk holding iterators into
            // it would break.
            for (int i = 0; i < 64; ++i) {
                track.lock()->addClip(std::make_shared<Clip>(owner(), 2));
            }
        }
        // A shared pointer here would form a cycle, and neither the track nor the clip would be
        // freed.
        std::weak_ptr<ClipTrack> track; // the track owns this clip
    };
    auto scheduler = std::make_shared<Scheduler>();
    auto track = std::make_shared<ClipTrack>();
    scheduler->addTrack(track);
    auto clip = std::make_shared<GrowingClip>(scheduler, track);
    clip->setRange(0, 10);
    track->addClip(clip);
    scheduler->update(0, 1);
    // The clip itself plus the 64 from a single onEnter.
    EXPECT_EQ(track->clipCount(), 65u);
}

} // namespace
