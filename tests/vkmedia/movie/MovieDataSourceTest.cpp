// The movie side's small parts: the data sources over callbacks and memory,
// the companion sound provider, the command ring, the device table and the
// clip's ready and resynchronisation rules.

#include "movie/MovieDataSource.h"
#include "MemoryFiles.h"
#include "movie/MovieClip.h"
#include "movie/MovieCommandRing.h"
#include "movie/MovieDeviceTable.h"
#include "movie/MovieVcdProvider.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace vk::movie;
using vktest::MemoryFiles;

namespace {

std::vector<std::uint8_t> counting(int n)
{
    // Byte i holds the value i, so a byte that was read tells the offset it came from. This holds
    // up to 256 bytes, after which the values wrap; the tests here stay at 100 or fewer.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    std::iota(bytes.begin(), bytes.end(), std::uint8_t { 0 });
    return bytes;
}

std::shared_ptr<const MovieDataCallbacks> memoryCallbacks()
{
    return std::make_shared<const MovieDataCallbacks>(MemoryFiles::callbacks());
}

} // namespace

TEST(MovieDataSource, MemorySourceStaysInsideItsBytes)
{
    LoadMovieOption option;
    option.sourceKind = MovieSourceKind::Memory;
    option.path = "clip.ogv";
    option.data = std::make_shared<std::vector<std::uint8_t>>(counting(100));
    // A memory source needs no callbacks, so null is passed for them.
    auto source = MovieDataSource::createMovieDataSource(option, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->repr(), "clip.ogv");
    EXPECT_EQ(source->size(), 100);
    unsigned char buffer[64];
    EXPECT_EQ(source->read(buffer, 64), 64);
    EXPECT_EQ(source->read(buffer, 64), 36);
    // Index 35 of the second read is byte 64 + 35 = 99, the last one, so the short read continued
    // where the first one stopped.
    EXPECT_EQ(buffer[35], 99);
    EXPECT_EQ(source->read(buffer, 64), 0);
    source->seek(1000); // beyond the data: at its end
    EXPECT_EQ(source->tell(), 100);
    EXPECT_EQ(source->read(buffer, 1), 0);
    source->seek(-5); // before the data: at its start
    EXPECT_EQ(source->tell(), 0);
    EXPECT_EQ(source->read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 0);
    // One byte has been read and 99 are left, so the 0 comes from the null buffer and not from the
    // end of the data.
    EXPECT_EQ(source->read(nullptr, 4), 0);
}

TEST(MovieDataSource, CallbackSourceReadsThroughTheCallbacks)
{
    // The file store is a single shared instance, so each test that uses it clears it before
    // adding its own files.
    MemoryFiles::instance().clear();
    MemoryFiles::instance().add("movie/a.ogv", counting(50));
    LoadMovieOption option;
    option.path = "movie/a.ogv";
    auto source = MovieDataSource::createMovieDataSource(option, memoryCallbacks());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->size(), 50);
    EXPECT_EQ(source->tell(), 0) << "rewound after measuring";
    unsigned char buffer[80];
    EXPECT_EQ(source->read(buffer, 80), 50);
    source->seek(10);
    EXPECT_EQ(source->read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 10);
    source->close();
    EXPECT_EQ(source->read(buffer, 1), 0) << "closed";

    option.path = "movie/missing.ogv";
    auto missing = MovieDataSource::createMovieDataSource(option, memoryCallbacks());
    // A file that cannot be opened still yields a source object. Callers have to look at its size
    // or at what a read returns, not at the pointer.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->size(), 0);
    EXPECT_EQ(missing->read(buffer, 10), 0);

    // A kind that the factory does not handle gives null, even though usable callbacks are passed.
    option.sourceKind = static_cast<MovieSourceKind>(2);
    EXPECT_EQ(MovieDataSource::createMovieDataSource(option, memoryCallbacks()), nullptr);
}

TEST(MovieVcdProvider, ServesTheWholeFileWithinBounds)
{
    MemoryFiles::instance().clear();
    MemoryFiles::instance().add("a.vcd", counting(40));
    MemoryFiles::instance().add("empty.vcd", {});
    MemoryFiles::instance().add("short.vcd", counting(40));
    // This file exists and has a size, but its reads stop at 25 of 40 bytes. A partly read file
    // must count as not loaded.
    MemoryFiles::instance().limitReads("short.vcd", 25);
    const auto io = MemoryFiles::callbacks();
    MovieVcdProvider provider("a.vcd", io);
    ASSERT_TRUE(provider.isLoaded());
    // The provider serves the one file it was built with, whatever name is asked for.
    EXPECT_EQ(provider.getSize("any"), 40);
    unsigned char buffer[64] = {};
    EXPECT_EQ(provider.readData("any", 30, buffer, 20), 10) << "bounded by the data";
    EXPECT_EQ(buffer[9], 39);
    // On a loaded provider an offset outside the data reads 0 bytes. The result -1 is kept for a
    // provider that has no data, as the loop below checks.
    EXPECT_EQ(provider.readData("any", 41, buffer, 1), 0);
    EXPECT_EQ(provider.readData("any", -1, buffer, 1), 0);
    for (const char* name : { "missing.vcd", "empty.vcd", "short.vcd" }) {
        MovieVcdProvider bad(name, io);
        EXPECT_FALSE(bad.isLoaded()) << name;
        EXPECT_EQ(bad.getSize("any"), -1);
        EXPECT_EQ(bad.readData("any", 0, buffer, 1), -1);
    }
}

TEST(MovieCommandRing, TwentyNineWaitTheThirtiethIsDropped)
{
    MovieCommandRing ring;
    for (int i = 0; i < 29; ++i)
        EXPECT_TRUE(ring.post(TASK_PLAY_MOVIE, i, i * 10));
    // A refused post must leave the waiting commands as they are; the loop below still takes 0 to
    // 28 in the order they were posted.
    EXPECT_FALSE(ring.post(TASK_STOP_MOVIE, 99));
    EXPECT_EQ(ring.count(), 29);
    MovieCommand c;
    for (int i = 0; i < 29; ++i) {
        ASSERT_TRUE(ring.take(c));
        EXPECT_EQ(c.command, TASK_PLAY_MOVIE);
        EXPECT_EQ(c.clipIndex, i);
        EXPECT_EQ(c.argument, i * 10);
    }
    EXPECT_FALSE(ring.take(c));
    // Around the end of the entries and back; floats travel as their bits.
    for (int round = 0; round < 3; ++round) {
        // The float literal selects the overload that stores the bits in the integer argument, and
        // floatArgument turns them back. Passing a double or an int here would not test the same
        // path.
        EXPECT_TRUE(ring.post(TASK_SEEK_TIME, 1, 2.5f));
        ASSERT_TRUE(ring.take(c));
        EXPECT_EQ(c.floatArgument(), 2.5f);
    }
}

TEST(MovieDeviceTable, FirstMatchingRowAnswers)
{
    struct Case {
        const char *model, *key2, *key3;
        int flags;
    };
    // The answer without a matching row is 0x1, so a known model with a wrong second key gets the
    // same flags as an unknown phone.
    const Case cases[] = {
        { "", "", "", 0x401 }, // the first row
        { "TC97RA1", "", "", 0x1 },
        { "SM-N9005", "hlte", "", 0x429 },
        { "SM-N9005", "other", "", 0x1 }, // no row matches
        { "NoSuchPhone", "", "", 0x1 },
        { "default", "", "", 0x401 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceFlags(c.model, c.key2, c.key3), c.flags) << c.model << "/" << c.key2;
}

TEST(MovieClipRules, ReadyRule)
{
    // Here r is the number of ready frames and q the number of slots in the queue.
    struct Case {
        double duration;
        int r, q;
        bool decodedAll;
        bool ready;
    };
    // Two conditions can make a clip ready: 80 percent of the slots are filled, or the duration is
    // covered by 0.8 * r / q seconds. With 23 of 30 that limit is 0.613, enough for 0.6 s; with 6
    // of 30 it is 0.16, too little for 0.2 s unless everything has been decoded.
    const Case cases[] = {
        { 10.0, 24, 30, false, true }, // 24 >= 0.8 * 30
        { 10.0, 23, 30, false, false }, // a clip longer than 0.62 s
        { 0.6, 23, 30, false, true }, // 0.6 <= 0.8 * 23 / 30
        { -1.0, 0, 30, false, true }, // unknown duration: ready at once
        { 10.0, -2, -1, false, false }, // the initial cached answers
        { 10.0, 0, 0, false, true }, // no slots: 0 >= 0
        { 0.2, 6, 30, false, false }, // a short clip still decoding
        { 0.2, 6, 30, true, true }, // ... and read to its end
        { 0.2, 0, 30, true, false }, // nothing decoded: nothing to show
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovieClip::readyRule(c.duration, c.r, c.q, c.decodedAll), c.ready)
            << c.duration << " " << c.r << "/" << c.q << " " << c.decodedAll;
}

TEST(MovieClipRules, ResyncWhenTheSoundLeadsByMoreThanThreeTenths)
{
    // Frame 30 at 30 fps is at 1 s.
    const float m = MovieClip::movieSeconds(true, 30.0, 30);
    EXPECT_FLOAT_EQ(m, 1.0f);
    // The lead is 0.31 s here and 0.29 s on the next line, one on each side of the limit.
    EXPECT_TRUE(MovieClip::needsResync(1.31f, m, false));
    EXPECT_FALSE(MovieClip::needsResync(1.29f, m, false));
    EXPECT_FALSE(MovieClip::needsResync(1.31f, m, true)) << "not after a transfer that found no frame";
    EXPECT_EQ(MovieClip::movieSeconds(true, 30.0, -1), 0.0f) << "no frame transferred yet";
    EXPECT_EQ(MovieClip::movieSeconds(false, 30.0, 30), 0.0f);
    // A rate this close to zero counts as no rate; dividing by it would put frame 30 at 60000 s.
    EXPECT_EQ(MovieClip::movieSeconds(true, 0.0005, 30), 0.0f);
}
