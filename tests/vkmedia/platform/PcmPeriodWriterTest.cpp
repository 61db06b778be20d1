// The ALSA device thread's writes through a scripted PCM: partial writes and
// a full buffer keep the rest, under-runs recover, a stalled PCM drops only
// the oldest frames, a vanished one is reported.

#include "platform/PcmPeriodWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace {

using vk::platform::IPcm;
using vk::platform::PcmPeriodWriter;
using Outcome = PcmPeriodWriter::Outcome;

// One byte per frame; each write answers the next scripted value (a frame
// count it takes, capped by what it is offered, or a negative errno), then
// takes everything once the script is used up.
class ScriptedPcm : public IPcm {
public:
    // The recovery script may stay empty: recover() then answers 0, which the writer takes as
    // success.
    explicit ScriptedPcm(std::deque<long> writes, std::deque<int> recovers = {})
        : m_writes(std::move(writes))
        , m_recovers(std::move(recovers))
    {
    }
    // A scripted 0 or negative value is handed back as it is and takes no frames. A positive one
    // is cut to the offer, so a scripted 5 against 3 offered frames takes 3. Frames are kept in
    // the order they were taken, so a test can compare them with what it pushed.
    long write(const std::uint8_t* frames, long count) override
    {
        long n = count;
        if (!m_writes.empty()) {
            n = m_writes.front();
            m_writes.pop_front();
        }
        if (n > 0) {
            n = std::min(n, count);
            taken.insert(taken.end(), frames, frames + n);
        }
        return n;
    }
    // The error is logged before the answer is chosen, so a test sees which code the writer passed
    // on and how often, even when the recovery is scripted to fail.
    int recover(int error) override
    {
        recovered.push_back(error);
        if (m_recovers.empty())
            return 0;
        const int r = m_recovers.front();
        m_recovers.pop_front();
        return r;
    }
    std::vector<std::uint8_t> taken;
    std::vector<int> recovered;

private:
    std::deque<long> m_writes;
    std::deque<int> m_recovers;
};

// Numbering the frames makes a lost, repeated or swapped one show: frames(10, 10) carries on where
// frames(0, 10) ends. Values wrap after 255.
std::vector<std::uint8_t> frames(std::uint8_t from, int count)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(from + i));
    return out;
}

TEST(PcmPeriodWriter, WhatThePcmDoesNotTakeIsOfferedFirstNextTime)
{
    // The first push uses up 3 and -EAGAIN and leaves 7 frames; the second meets the 0 and leaves
    // 7 + 10 = 17. The third brings no frames of its own and, with the script used up, writes the
    // 17 that wait.
    ScriptedPcm pcm({ 3, -EAGAIN, 0 });
    PcmPeriodWriter writer(1, 100);
    const auto first = frames(0, 10);
    EXPECT_EQ(writer.push(pcm, first.data(), 10), Outcome::Busy); // 3 taken, then full
    EXPECT_EQ(writer.waitingFrames(), 7);
    const auto second = frames(10, 10);
    EXPECT_EQ(writer.push(pcm, second.data(), 10), Outcome::Busy); // wrote 0
    EXPECT_EQ(writer.waitingFrames(), 17);
    EXPECT_EQ(writer.push(pcm, nullptr, 0), Outcome::Written);
    EXPECT_EQ(pcm.taken, frames(0, 20)) << "every frame, in order";
    EXPECT_EQ(writer.writtenFrames(), 20);
    EXPECT_EQ(writer.droppedFrames(), 0);
}

TEST(PcmPeriodWriter, UnderRunsAndSuspendsRecoverAndTheWriteGoesOn)
{
    struct Case {
        const char* what;
        long error;
        std::deque<int> recovers;
        Outcome outcome;
        int waiting;
    };
    // Each push gets 2 of its 10 frames taken before the error, so 8 are left. After a good
    // recovery the script is used up and the next write takes all 8. A failed or postponed
    // recovery keeps them waiting, while a vanished device leaves none.
    const Case cases[] = {
        { "under-run", -EPIPE, { 0 }, Outcome::Written, 0 },
        { "suspend", -ESTRPIPE, { 0 }, Outcome::Written, 0 },
        { "interrupted", -EINTR, { 0 }, Outcome::Written, 0 },
        { "suspend not over yet", -ESTRPIPE, { -EAGAIN }, Outcome::Busy, 8 },
        { "recovery fails", -EPIPE, { -EIO }, Outcome::Failed, 8 },
        { "gone while recovering", -EPIPE, { -ENODEV }, Outcome::DeviceGone, 0 },
        { "another error", -EIO, {}, Outcome::Failed, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPcm pcm({ 2, c.error }, c.recovers);
        PcmPeriodWriter writer(1, 100);
        const auto period = frames(0, 10);
        EXPECT_EQ(writer.push(pcm, period.data(), 10), c.outcome);
        EXPECT_EQ(writer.waitingFrames(), c.waiting);
        // A write error of -EIO fails the push without a recovery attempt; the other codes reach
        // recover() once, unchanged.
        const bool recovers = c.error != -EIO;
        EXPECT_EQ(
            pcm.recovered, recovers ? std::vector<int> { static_cast<int>(c.error) } : std::vector<int> {});
    }
}

TEST(PcmPeriodWriter, AnUnderRunThatKeepsComingIsNotRetriedForever)
{
    // Each recover() answers 0, so the limit per push is what ends this. The script has to outlast
    // that limit: once it is used up, a write takes all four frames and the push ends as Written.
    ScriptedPcm pcm({ -EPIPE, -EPIPE, -EPIPE, -EPIPE });
    PcmPeriodWriter writer(1, 100);
    const auto period = frames(0, 4);
    EXPECT_EQ(writer.push(pcm, period.data(), 4), Outcome::Failed);
    EXPECT_EQ(static_cast<int>(pcm.recovered.size()), PcmPeriodWriter::kRecoveriesPerPush);
    EXPECT_EQ(writer.waitingFrames(), 4);
}

TEST(PcmPeriodWriter, AStalledPcmDropsTheOldestFramesOnly)
{
    // The second push makes 4 + 4 = 8 frames against a limit of 6, so frames 0 and 1 go. The third
    // push uses up the last 0, and the fourth delivers frames 2 to 7.
    ScriptedPcm pcm({ 0, 0, 0 });
    PcmPeriodWriter writer(1, 6); // six frames kept
    const auto a = frames(0, 4);
    const auto b = frames(4, 4);
    EXPECT_EQ(writer.push(pcm, a.data(), 4), Outcome::Busy);
    EXPECT_EQ(writer.push(pcm, b.data(), 4), Outcome::Busy);
    EXPECT_EQ(writer.waitingFrames(), 6);
    EXPECT_EQ(writer.droppedFrames(), 2);
    EXPECT_EQ(writer.push(pcm, nullptr, 0), Outcome::Busy);
    EXPECT_EQ(writer.push(pcm, nullptr, 0), Outcome::Written);
    EXPECT_EQ(pcm.taken, frames(2, 6)) << "the two oldest frames went";
}

TEST(PcmPeriodWriter, AVanishedPcmIsReported)
{
    // The 5 frames the device never took count as dropped, so written and dropped still add up to
    // the 10 pushed.
    ScriptedPcm pcm({ 5, -ENODEV });
    PcmPeriodWriter writer(1, 100);
    const auto period = frames(0, 10);
    EXPECT_EQ(writer.push(pcm, period.data(), 10), Outcome::DeviceGone);
    EXPECT_EQ(writer.waitingFrames(), 0);
    EXPECT_EQ(writer.writtenFrames(), 5);
    EXPECT_EQ(writer.droppedFrames(), 5);
    EXPECT_TRUE(pcm.recovered.empty());
}

} // namespace
