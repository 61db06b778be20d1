/*
 * Tests the wave output against a device that lives in memory and plays only when a test advances
 * it. Opening and closing go in steps, so helpers repeat the calls until they report completion.
 * In between, samples are submitted to single streams while a driver moves them to the device.
 * Several cases change the default device and use the number of opens to tell whether the streams
 * were opened again.
 */
#include "sound/SoundWaveOutput.h"

#include "platform/MemoryEndpoint.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vk;
using platform::MemoryEndpoint;
using sound::SoundWaveOutput;

void initialize(SoundWaveOutput& output)
{
    // Each call does one step and answers 0 while more remain. The limit of 10 ends the loop if it
    // never completes, so tests check for themselves what is open.
    for (int i = 0; i < 10 && output.waveInitialize() == 0; ++i) { }
}

int terminate(SoundWaveOutput& output)
{
    // Starts at 1 because the loop condition makes the first call: answers of 0, 0, 1 give 3. The
    // limit of 100 turns a hang into a failed check in the tests that look at the count.
    int calls = 1;
    while (output.waveTerminate() == 0 && calls < 100)
        ++calls;
    return calls;
}

// Two samples per frame, one for each channel, so 100 frames make 200 values. The length passed to
// waveSubmit counts samples, not frames.
std::vector<std::int16_t> block(int frames, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, value);
}

// Each call plays another 441 frames and takes what was captured, so polling it moves the device
// forward and looks only at new output.
bool heardNonSilence(MemoryEndpoint& endpoint)
{
    endpoint.advance(441);
    const auto bytes = endpoint.takeCaptured();
    for (std::uint8_t b : bytes)
        if (b != 0)
            return true;
    return false;
}

TEST(SoundWaveOutput, OpensTwentyStreamsAndStopsTheDriverItStarted)
{
    auto endpoint = std::make_shared<MemoryEndpoint>();
    SoundWaveOutput output(endpoint);
    initialize(output);
    EXPECT_EQ(endpoint->openCount(), SoundWaveOutput::kStreamCount);
    EXPECT_TRUE(output.driverRunning());
    for (int i = 0; i < SoundWaveOutput::kStreamCount; ++i)
        EXPECT_TRUE(output.isOpen(i)) << i;
    // The valid indices run from 0 to 19; the values just outside either end are refused with -10.
    EXPECT_EQ(output.waveSubmit(20, nullptr, 0), -10);
    EXPECT_EQ(output.waveSubmit(-1, nullptr, 0), -10);
    EXPECT_LE(terminate(output), 5);
    EXPECT_FALSE(output.driverRunning());
    EXPECT_EQ(endpoint->device().openStreamCount(), 0);
}

TEST(SoundWaveOutput, TerminatesWhenInitialisationStoppedBeforeTheDriverStarted)
{
    auto endpoint = std::make_shared<MemoryEndpoint>();
    SoundWaveOutput output(endpoint);
    output.waveInitialize();
    output.waveInitialize(); // streams open, no driver yet
    EXPECT_FALSE(output.driverRunning());
    // Closing must also finish when there is no driver to wait for.
    EXPECT_LE(terminate(output), 5);
}

TEST(SoundWaveOutput, AStreamThatOpensAfterAFailedOneIsStillFilled)
{
    auto endpoint = std::make_shared<MemoryEndpoint>();
    // The single failure falls on stream 0, the first to be opened. It then reports busy although
    // it is not open, while stream 1 must work as usual.
    endpoint->failNextOpens(1);
    SoundWaveOutput output(endpoint);
    initialize(output);
    EXPECT_FALSE(output.isOpen(0));
    EXPECT_TRUE(output.isBusy(0));
    ASSERT_TRUE(output.isOpen(1));
    const auto values = block(2000, 7000);
    output.setActive(1, true, MemoryEndpoint::kDefaultRate);
    ASSERT_EQ(output.waveSubmit(1, values.data(), static_cast<int>(values.size())), 1);
    EXPECT_TRUE(qvtest::waitFor([&] { return heardNonSilence(*endpoint); }));
    terminate(output);
}

TEST(SoundWaveOutput, TheFirstSubmissionAfterADeviceChangeReopensEveryStream)
{
    auto endpoint = std::make_shared<MemoryEndpoint>();
    SoundWaveOutput output(endpoint);
    initialize(output);
    endpoint->changeDefaultDevice("memory:1");
    EXPECT_TRUE(output.stream(7).deviceChangedAway());
    const auto values = block(100, 1000);
    EXPECT_EQ(output.waveSubmit(7, values.data(), static_cast<int>(values.size())), 1);
    // The count covers opens since the start: 20 from initialisation and 20 from the re-open make
    // 40. It must still be 40 after the next submission.
    EXPECT_EQ(endpoint->openCount(), 2 * SoundWaveOutput::kStreamCount);
    for (int i = 0; i < SoundWaveOutput::kStreamCount; ++i)
        EXPECT_FALSE(output.stream(i).deviceChangedAway()) << i;
    // The streams are on the new device now: no further re-open.
    EXPECT_EQ(output.waveSubmit(3, values.data(), static_cast<int>(values.size())), 1);
    EXPECT_EQ(endpoint->openCount(), 2 * SoundWaveOutput::kStreamCount);
    terminate(output);
}

TEST(SoundWaveOutput, StreamsReopenWhileTheDriverFillsThem)
{
    auto endpoint = std::make_shared<MemoryEndpoint>();
    SoundWaveOutput output(endpoint);
    initialize(output);
    std::atomic<bool> done { false };
    // Keeps consuming audio so that the driver goes on filling streams while the test thread has
    // them re-opened. The captured bytes are thrown away, which keeps them from piling up.
    std::thread device([&] {
        while (!done.load()) {
            endpoint->advance(441);
            endpoint->takeCaptured();
            std::this_thread::yield();
        }
    });
    const auto values = block(441, 2000);
    for (int i = 0; i < 40; ++i) {
        // A new name in each round makes every change a real one. Only the first of the 20
        // submissions that follow should re-open the streams.
        endpoint->changeDefaultDevice("memory:" + std::to_string(i + 1));
        for (int k = 0; k < SoundWaveOutput::kStreamCount; ++k)
            output.waveSubmit(k, values.data(), static_cast<int>(values.size()));
    }
    done.store(true);
    device.join();
    // One initial opening and 40 device changes make 41 rounds of 20 opens, 820 in all.
    EXPECT_EQ(endpoint->openCount(), 41 * SoundWaveOutput::kStreamCount);
    terminate(output);
}

} // namespace
