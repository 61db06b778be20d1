// The exported movie interface over the running decode thread and sound
// engine (memory output device): opening with companion sounds and flags,
// the command ring, cached getters, clip indices across closes, playback to
// the end through the frame callback, preloading and broken movies.

#include "vkmedia/MovieManager.h"
#include "LogCapture.h"
#include "MemoryFiles.h"
#include "OggVorbisFixture.h"
#include "TheoraFixture.h"
#include "WaitFor.h"
#include "movie/MovieClip.h"
#include "movie/MovieManagerImpl.h"
#include "theora/TheoraVideoClip.h"
#include "vkmedia/IMovieClip.h"
#include "vkmedia/MovieFrameCallback.h"
#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundOutputDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace vk::movie;
using vk::sound::SoundManager;
using vk::sound::SoundOutputDevice;
using vktest::countOf;
using vktest::LogCapture;
using vktest::MemoryFiles;

namespace {

// Opens clips through the manager, queues commands on them and runs update, which carries the
// commands out in order and refreshes the answers the getters return. A getter hands back the
// stored answer and queues a request for a new one, so many tests call update once more before
// they check a value. The fixture starts the sound engine on the memory device before the manager
// and stops them in the reverse order. Playback tests step through the frame helper, which gives
// the decode thread time to refill the queue, and read the frame numbers back from the delivered
// pixels.
std::vector<std::uint8_t> numberedMovie(int frames)
{
    return vktest::encodeTheora(vktest::numberedFrames(frames));
}

// The cast is unchecked, so the pointer must come from the manager's openClip. It lets tests read
// the options, the slot index and the decoder behind the interface.
MovieClip* clipOf(IMovieClip* clip)
{
    return static_cast<MovieClip*>(clip);
}

// Records every frame delivered to the callback.
class RecordingCallback : public MovieFrameCallback {
public:
    void onFrame(int f, unsigned char* pixels, int w, int h) override
    {
        format = f;
        width = w;
        height = h;
        ++frames;
        // The numbered block is grey: R = 1.164 * (Y - 16) = 1.164 * 3 * number.
        numbers.push_back(static_cast<int>(std::lround(pixels[0] / 3.492)));
        // The fourth bytes are OR-ed together over all frames, so a single nonzero one anywhere
        // stays visible at the end.
        for (int i = 0; i < w * h; ++i)
            fourthBytes |= pixels[i * 4 + 3];
    }
    int format = -1, width = 0, height = 0, frames = 0;
    int fourthBytes = 0;
    // Frame numbers in order of delivery. Frame 10, for example, has Y = 46, so red is about 34.9
    // and stored as 35; 35 / 3.492 rounds back to 10.
    std::vector<int> numbers;
};

class MovieManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file table is shared by the whole process, so files of an earlier test are dropped
        // first.
        MemoryFiles::instance().clear();
        // The device has to be chosen before the sound engine initializes, or the engine would
        // start on the automatic choice.
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        SoundManager::createInstance(nullptr, 16 << 20);
        int r = 0;
        // 0 means the engine is still starting; the loop polls until it reports a final result.
        for (int i = 0; i < 100 && r == 0; ++i)
            r = SoundManager::getInstance()->doInitialize(44100);
        ASSERT_EQ(r, 1);
        MovieManager::createInstance();
        manager = MovieManager::getInstance();
        ASSERT_NE(manager, nullptr);
        manager->setDataCallbacks(MemoryFiles::callbacks());
    }
    void TearDown() override
    {
        // The manager goes before the sound engine it was created over. The null instance
        // afterwards also proves that the test left no extra reference behind.
        MovieManager::releaseInstance();
        EXPECT_EQ(MovieManager::getInstance(), nullptr);
        int r = 0;
        // Termination takes several calls: 0 asks for another one, and the last result is kept in
        // r for the check below.
        EXPECT_TRUE(qvtest::waitFor(
            [&] { return (r = SoundManager::getInstance()->doTerminate()) != 0; }, std::chrono::seconds(30)));
        EXPECT_EQ(r, 1);
        SoundManager::releaseInstance();
        // The selection outlives the engine, so it is put back for tests that run later in the
        // same process.
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }

    MovieManagerImpl& impl() { return *static_cast<MovieManagerImpl*>(manager); }

    // One caller frame, then the decode thread fills the queue (a display
    // would give it the time of a frame).
    void frame(IMovieClip* clip, float dt = 1.0f / 30.0f)
    {
        manager->update(dt);
        vk::theora::TheoraVideoClip* video = clipOf(clip)->videoClip();
        if (video && video->isLoaded())
            qvtest::waitFor(
                [&] {
                    // A clip near its end, or shorter than its queue, cannot fill it, so the end
                    // of the data also ends the wait. A timeout is not treated as a failure.
                    return video->frameQueue().readyCount() == video->frameQueue().size()
                        || video->endOfData();
                },
                std::chrono::milliseconds(500));
    }

    MovieManager* manager = nullptr;
};

} // namespace

TEST_F(MovieManagerTest, CompanionSoundBesideTheFirstOgv)
{
    const auto movie = numberedMovie(10);
    const auto sound = vktest::encodeOggVorbis(vktest::sineWave(4410, 1, 22050), 1, 22050);
    MemoryFiles& files = MemoryFiles::instance();
    for (const char* name : { "m/a.ogv", "m/b.ogg", "x.ogv/y.ogv" })
        files.add(name, movie);
    // The sound m/b.vcd exists on purpose: it shows that m/b.ogg gets no companion because of its
    // name and not because the file is absent.
    for (const char* name : { "m/a.vcd", "m/b.vcd", "x.vcd/y.ogv" })
        files.add(name, sound);
    struct Case {
        const char* path;
        const char* companion;
    };
    const Case cases[] = {
        { "m/a.ogv", "m/a.vcd" },
        { "m/b.ogg", "" }, // no ".ogv": never a companion, even with a .vcd beside it
        { "x.ogv/y.ogv", "x.vcd/y.ogv" }, // only the first ".ogv" is replaced
        { "m/none.ogv", "" },
    };
    std::vector<IMovieClip*> clips;
    for (const Case& c : cases) {
        IMovieClip* clip = manager->openClip(c.path, 0, 30);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clipOf(clip)->option().soundPath, c.companion) << c.path;
        clips.push_back(clip);
    }
    // Opening just records the companion's path; the sound itself is there after the first update.
    manager->update(0.0f);
    EXPECT_NE(clipOf(clips[0])->companionSound(), nullptr);
    EXPECT_EQ(clipOf(clips[1])->companionSound(), nullptr);
    // The loop takes references because closeClip sets the pointer it is given to null.
    for (IMovieClip*& clip : clips)
        manager->closeClip(clip);
}

TEST_F(MovieManagerTest, OpenFlagsAndQueueSize)
{
    MemoryFiles::instance().add("a.ogv", numberedMovie(10));
    IMovieClip* rgba = manager->openClip("a.ogv", 0, 10);
    EXPECT_EQ(clipOf(rgba)->option().flags, 0x1) << "flags 0 mean RGBA outside legacy mode";
    // The queue of 10 asked for is raised to 30 outside legacy mode, while the 40 asked for below
    // is kept.
    EXPECT_EQ(clipOf(rgba)->option().frameQueueSize, 30);
    manager->setDefaultFlags(0x80 | 0x800);
    EXPECT_EQ(manager->getDefaultFlags(), 0x880);
    // The top bit brings in the default flags set above: 0x800 is not passed here, yet its effect
    // shows in getTexture below. The cast is needed because the value does not fit a signed int.
    IMovieClip* alternate = manager->openClip("a.ogv", static_cast<int>(0x80000000u), 40);
    EXPECT_EQ(clipOf(alternate)->option().frameQueueSize, 40);
    manager->update(0.0f);
    EXPECT_EQ(clipOf(rgba)->videoClip()->requestedOutputMode(), 2);
    EXPECT_EQ(clipOf(alternate)->videoClip()->requestedOutputMode(), 5);
    EXPECT_EQ(clipOf(alternate)->videoClip()->frameQueue().size(), 40);
    manager->update(0.0f);
    EXPECT_EQ(alternate->getTexture(), ~0u) << "no GL texture with 0x800";
    manager->closeClip(rgba);
    manager->closeClip(alternate);

    // The mode is switched after the other clips have closed, and the next open follows the legacy
    // rules: flags stay 0 and the queue of 10 is taken as given.
    SoundManager::getInstance()->setLegacyMode();
    IMovieClip* legacy = manager->openClip("a.ogv", 0, 10);
    EXPECT_EQ(clipOf(legacy)->option().flags, 0);
    EXPECT_EQ(clipOf(legacy)->option().frameQueueSize, 10);
    manager->update(0.0f);
    EXPECT_EQ(clipOf(legacy)->videoClip()->requestedOutputMode(), 1);
    manager->closeClip(legacy);
}

TEST_F(MovieManagerTest, GettersAnswerWhatThePreviousUpdateFound)
{
    MemoryFiles::instance().add("a.ogv", numberedMovie(30));
    IMovieClip* clip = manager->openClip("a.ogv", 0x801, 30);
    // These are the starting answers, given before any update has run. The queue size is known at
    // once because it comes from the open call.
    EXPECT_EQ(clip->getReadyFrames(), -2);
    EXPECT_EQ(clip->getProgressRate(), -1.0f);
    EXPECT_FALSE(clip->isDone());
    EXPECT_EQ(clip->getFrameQueueSize(), 30);
    EXPECT_EQ(clip->getFps(), 0);
    manager->update(0.0f); // loads, then answers the getters
    EXPECT_GE(clip->getReadyFrames(), 0);
    EXPECT_EQ(clip->getProgressRate(), 0.0f);
    EXPECT_EQ(clip->getFps(), 30);
    EXPECT_FALSE(clip->isDone());
    EXPECT_FALSE(clip->isPaused());

    // The decoder limits the gain to 0..1, so 2.0 is applied as 1.0. The getter keeps returning
    // 2.0 until a request queued after the set has been answered, which takes the second update.
    clip->setAudioGain(2.0f);
    manager->update(0.0f);
    EXPECT_EQ(clipOf(clip)->videoClip()->audioGain(), 1.0f);
    EXPECT_EQ(clip->getAudioGain(), 2.0f) << "the given value until a get has run after it";
    manager->update(0.0f);
    EXPECT_EQ(clip->getAudioGain(), 1.0f);
    clip->setAudioGain(-1.0f);
    manager->update(0.0f);
    EXPECT_EQ(clipOf(clip)->videoClip()->audioGain(), 0.0f);

    clip->pause();
    EXPECT_FALSE(clip->isPaused()) << "asked before the pause ran";
    manager->update(0.0f);
    EXPECT_TRUE(clip->isPaused());
    // The isPaused call just above has already queued a request, and it runs before this switch.
    // The next update therefore answers true and then resumes the clip; the request queued after
    // it sees the clip running.
    clip->switchPause();
    manager->update(0.0f);
    EXPECT_TRUE(clip->isPaused()) << "the answer of the update before";
    manager->update(0.0f);
    EXPECT_FALSE(clip->isPaused());
    manager->closeClip(clip);
    EXPECT_EQ(clip, nullptr);
}

TEST_F(MovieManagerTest, RingHoldsTwentyNineAndUnknownCommandsAreLogged)
{
    MemoryFiles::instance().add("a.ogv", numberedMovie(10));
    IMovieClip* clip = manager->openClip("a.ogv", 0x801, 30);
    manager->update(0.0f);
    int accepted = 0;
    // Nothing drains the ring inside this loop, so the 30th post is refused and returns false.
    for (int i = 0; i < 30; ++i)
        accepted += impl().post(TASK_GET_FPS, 0) ? 1 : 0;
    EXPECT_EQ(accepted, 29);
    manager->update(0.0f);
    EXPECT_EQ(impl().ring().count(), 0);

    LogCapture log;
    // The second argument is the clip's index; 0 is the clip opened above, so these commands are
    // logged for their number and not for lack of a clip.
    for (int command : { 0, 3, 15, 16, 99 })
        impl().post(command, 0);
    impl().post(TASK_DELETE_THREAD, 7); // no clip: logs all the same
    impl().post(TASK_PLAY_MOVIE, 7); // no clip: skipped
    manager->update(0.0f);
    const std::string text = log.text();
    for (const char* line : { "unk task command (0)\n", "unk task command (3)\n", "unk task command (15)\n",
             "unk task command (16)\n", "unk task command (99)\n", "end THREAD\n" })
        EXPECT_EQ(countOf(text, line), 1) << line << text;
    manager->closeClip(clip);
}

TEST_F(MovieManagerTest, ClosingKeepsTheIndicesOfTheOthers)
{
    MemoryFiles::instance().add("a.ogv", numberedMovie(10));
    IMovieClip* first = manager->openClip("a.ogv", 0x801, 30);
    IMovieClip* second = manager->openClip("a.ogv", 0x801, 30);
    EXPECT_EQ(clipOf(first)->index(), 0);
    EXPECT_EQ(clipOf(second)->index(), 1);
    manager->update(0.0f);
    manager->closeClip(first);
    EXPECT_EQ(impl().clipTableSize(), 2) << "the slot stays, empty";
    // The returned value is ignored here: the call queues a request with index 1, which the update
    // must route past the empty slot 0.
    second->getFps();
    manager->update(0.0f);
    EXPECT_EQ(second->getFps(), 30) << "commands still reach the clip by its index";
    IMovieClip* third = manager->openClip("a.ogv", 0x801, 30);
    EXPECT_EQ(clipOf(third)->index(), 0) << "an empty slot is taken again";
    manager->closeClip(second);
    manager->closeClip(third);
    // The table shrinks back to nothing once no clip is left, so the next open starts at index 0
    // again.
    EXPECT_EQ(impl().clipTableSize(), 0);
    IMovieClip* again = manager->openClip("a.ogv", 0x801, 30);
    EXPECT_EQ(clipOf(again)->index(), 0);
    manager->closeClip(again);
}

TEST_F(MovieManagerTest, PlaysToTheEndThroughTheFrameCallback)
{
    MemoryFiles::instance().add("a.ogv", numberedMovie(30));
    IMovieClip* clip = manager->openClip("a.ogv", 0x801, 30);
    RecordingCallback callback;
    clip->setFrameCallback(&callback);
    clip->play();
    int updates = 0;
    bool firstFrame = false;
    // isDone stands first in the condition so that its request is queued on every pass, including
    // the first three, where its answer cannot end the loop. The limit of 400 keeps a clip that
    // fails to finish from hanging the test.
    for (; updates < 400 && !(clip->isDone() && updates > 2); ++updates) {
        frame(clip);
        if (clip->isReady() && !firstFrame)
            firstFrame = clip->hasFirstFrame();
    }
    EXPECT_TRUE(clip->isDone());
    EXPECT_TRUE(clip->isReady());
    EXPECT_TRUE(firstFrame);
    EXPECT_TRUE(clip->hasFirstFrame()) << "latched";
    EXPECT_EQ(clip->getVideoWidth(), 64.0f);
    EXPECT_EQ(clip->getVideoHeight(), 48.0f);
    // The 64x48 picture is reported in a 64x64 texture, and the UV edges below are in pixels, not
    // in fractions of the texture.
    EXPECT_EQ(clip->getTextureWidth(), 64);
    EXPECT_EQ(clip->getTextureHeight(), 64);
    EXPECT_EQ(clip->getUvLeft(), 0.0f);
    EXPECT_EQ(clip->getUvRight(), 64.0f);
    EXPECT_EQ(clip->getUvBottom(), 0.0f);
    EXPECT_EQ(clip->getUvTop(), 48.0f);
    EXPECT_EQ(callback.format, 1);
    EXPECT_EQ(callback.width, 64);
    EXPECT_EQ(callback.height, 48);
    EXPECT_EQ(callback.fourthBytes, 0) << "the fourth byte of every RGBA pixel is 0";
    // Fewer than 30 deliveries are allowed, since a late picture may be skipped. The last one must
    // still be number 29, and the numbers must rise strictly, so no picture repeats or goes back.
    ASSERT_GE(callback.frames, 10);
    EXPECT_EQ(callback.numbers.back(), 29);
    for (std::size_t i = 1; i < callback.numbers.size(); ++i)
        EXPECT_GT(callback.numbers[i], callback.numbers[i - 1]);
    manager->closeClip(clip);
}

TEST_F(MovieManagerTest, AClipTooShortToFillItsQueuePlaysToTheEnd)
{
    // Six frames can never fill a queue of 30, so a clip that waited for a full queue would not
    // start.
    MemoryFiles::instance().add("short.ogv", numberedMovie(6));
    IMovieClip* clip = manager->openClip("short.ogv", 0x801, 30);
    RecordingCallback callback;
    clip->setFrameCallback(&callback);
    clip->play();
    for (int updates = 0; updates < 400 && !(clip->isDone() && updates > 2); ++updates)
        frame(clip);
    EXPECT_TRUE(clip->isDone());
    EXPECT_TRUE(clip->isReady());
    ASSERT_FALSE(callback.numbers.empty()) << "a 0.2 s clip shows its pictures";
    EXPECT_EQ(callback.numbers.back(), 5);
    manager->closeClip(clip);
}

TEST_F(MovieManagerTest, PreloadReadsTheFileFirstAndStopsAtAShortRead)
{
    const auto movie = numberedMovie(20);
    MemoryFiles::instance().add("whole.ogv", movie);
    MemoryFiles::instance().add("short.ogv", movie);
    // The file claims its full size but its reads end halfway.
    MemoryFiles::instance().limitReads("short.ogv", static_cast<int>(movie.size() / 2));
    for (const char* name : { "whole.ogv", "short.ogv" }) {
        // 0x1000 on top of 0x801 asks for the preload, which happens inside openClip: the data is
        // checked before any update.
        IMovieClip* clip = manager->openClip(name, 0x1801, 30);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clipOf(clip)->option().sourceKind, MovieSourceKind::Memory);
        // A short read is not an error: the bytes that arrived are kept as the movie. Half of the
        // file still holds the headers, so the clip loads.
        const std::size_t expected = std::string(name) == "whole.ogv" ? movie.size() : movie.size() / 2;
        EXPECT_EQ(clipOf(clip)->option().data->size(), expected);
        manager->update(0.0f);
        EXPECT_TRUE(clipOf(clip)->videoClip()->isLoaded()) << name;
        manager->closeClip(clip);
    }
}

TEST_F(MovieManagerTest, ABrokenMovieIsDoneAfterThreeSeconds)
{
    // The bytes carry no Ogg page, so this file opens but cannot be parsed, while missing.ogv is
    // not in the table at all. Both must end the same way.
    MemoryFiles::instance().add("bad.ogv", std::vector<std::uint8_t>(5000, 0x42));
    IMovieClip* clip = manager->openClip("bad.ogv", 0x801, 30);
    IMovieClip* missing = manager->openClip("missing.ogv", 0x801, 30);
    // Loading, then 3 s of updates: not done yet.

    for (int i = 0; i < 4; ++i) {
        // The calls are made for the requests they queue; the answers are read after the loop.
        clip->isDone();
        missing->isDone();
        manager->update(1.0f);
    }
    EXPECT_FALSE(clip->isDone());
    // This brings the time since loading to 3.5 s, past the limit. Another request and an update
    // of zero length are then needed before the getters can show it.
    manager->update(0.5f);
    clip->isDone();
    missing->isDone();
    manager->update(0.0f);
    EXPECT_TRUE(clip->isDone());
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(clip->getLoadError(), 0);
    EXPECT_TRUE(clip->isReady()) << "unknown duration: ready at once";
    EXPECT_FALSE(clip->hasFirstFrame());
    manager->closeClip(clip);
    manager->closeClip(missing);
}

TEST_F(MovieManagerTest, SeekMovesThePicture)
{
    // 70 frames at 30 a second last about 2.3 s, so the seek target of 1.7 s lies inside the
    // movie.
    MemoryFiles::instance().add("a.ogv", numberedMovie(70));
    IMovieClip* clip = manager->openClip("a.ogv", 0x801, 30);
    RecordingCallback callback;
    clip->setFrameCallback(&callback);
    for (int i = 0; i < 5; ++i)
        frame(clip);
    clip->seek(1.7f);
    for (int i = 0; i < 20; ++i)
        frame(clip);
    ASSERT_FALSE(callback.numbers.empty());
    // 1.7 s is frame 51, with one frame of slack. Without the seek, 25 updates of 1/30 s could not
    // get near 50.
    EXPECT_GE(callback.numbers.back(), 50);
    manager->closeClip(clip);
}

// This test uses no fixture, so no sound engine exists: creating the manager logs that and still
// succeeds. The second create adds a reference to the same instance, and it takes two releases to
// destroy it.
TEST(MovieManagerInstance, CountsReferencesAndWorksWithoutSound)
{
    LogCapture log;
    MovieManager::createInstance();
    EXPECT_NE(log.text().find("sound manager is not created!"), std::string::npos);
    MovieManager* first = MovieManager::getInstance();
    ASSERT_NE(first, nullptr);
    MovieManager::createInstance();
    EXPECT_EQ(MovieManager::getInstance(), first);
    EXPECT_EQ(first->getDeviceFlags("", "", ""), 0x401);
    EXPECT_EQ(first->getDeviceFlags("NoSuchPhone", "", ""), 0x1);
    MovieManager::releaseInstance();
    EXPECT_EQ(MovieManager::getInstance(), first);
    MovieManager::releaseInstance();
    EXPECT_EQ(MovieManager::getInstance(), nullptr);
}

namespace {

// A file of every name that reports nearly 2 GiB and reads nothing.
namespace liar {
// Its address serves as a non-null file handle; the value is not used.
int handle = 0;
void* open(const char*, const char*)
{
    return &handle;
}
int seek(void*, int, int)
{
    return 0;
}
int tell(void*)
{
    // 15 below the largest 32-bit int, so the size stays positive and must be refused for being
    // too large, not for being negative.
    return 0x7FFFFFF0;
}
int read(void*, int, int, void*)
{
    return 0;
}
int close(void*)
{
    return 0;
}
MovieDataCallbacks callbacks()
{
    // All five entries are filled, because an empty one would fail the open before the size is
    // looked at.
    MovieDataCallbacks c;
    c.open = &open;
    c.seek = &seek;
    c.tell = &tell;
    c.read = &read;
    c.close = &close;
    return c;
}
} // namespace liar

} // namespace

// The size the callbacks report is capped before anything is allocated: a
// preload fails its open with the cause, a companion sound is refused.
TEST_F(MovieManagerTest, AFileReportingGigabytesIsRefusedBeforeAnyAllocation)
{
    manager->setDataCallbacks(liar::callbacks());
    LogCapture log;
    EXPECT_EQ(manager->openClip("huge.ogv", 0x1801, 30), nullptr);
    // Without 0x1000 the movie is not read whole, so the open succeeds. Since every name opens, a
    // companion huge.vcd is found as well, and its size is refused during the updates.
    IMovieClip* clip = manager->openClip("huge.ogv", 0x801, 30);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clipOf(clip)->option().soundPath, "huge.vcd");
    manager->update(0.0f);
    manager->update(0.0f);
    const std::string text = log.text();
    EXPECT_NE(text.find("openClip huge.ogv: cannot preload (larger than the limit)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("movie sound huge.vcd: cannot read (larger than the limit)"), std::string::npos)
        << text;
    manager->closeClip(clip);
}

// A callbacks record with an empty entry is never called: every open fails with the cause.
TEST_F(MovieManagerTest, CallbacksWithAnEmptyEntryFailTheOpen)
{
    // The movie itself is valid and present, so the opens below can fail only because of the
    // callbacks.
    MemoryFiles::instance().add("a.ogv", numberedMovie(2));
    for (int missing = 0; missing < 5; ++missing) {
        SCOPED_TRACE(missing);
        // Each round starts from a complete record and clears one entry, so every entry is tested
        // alone.
        MovieDataCallbacks c = MemoryFiles::callbacks();
        switch (missing) {
        case 0:
            c.read = nullptr;
            break;
        case 1:
            c.seek = nullptr;
            break;
        case 2:
            c.open = nullptr;
            break;
        case 3:
            c.close = nullptr;
            break;
        default:
            c.tell = nullptr;
            break;
        }
        manager->setDataCallbacks(c);
        LogCapture log;
        EXPECT_EQ(manager->openClip("a.ogv", 0x1801, 30), nullptr);
        EXPECT_EQ(manager->openClip("a.ogv", 0x801, 30), nullptr);
        // The log is captured anew in each round, and both the preloading and the plain open must
        // write the line, which makes two.
        EXPECT_EQ(countOf(log.text(), "openClip a.ogv: the movie data callbacks lack an entry"), 2);
    }
}
