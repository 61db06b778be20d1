// The resource manager with its loader thread against real files in a
// temporary folder: the three steps on their threads, the cache, the pending
// count, garbage collection, the decode budget and requests from two threads
// at once (run under ThreadSanitizer).

#include "../support/ContentHarness.h"
#include "../support/SettleResources.h"

#include "../crypto/TestCipherTable.h"

#include "content/PayloadWriter.h"
#include "content/PictureWriter.h"
#include "engine/crypto/PayloadSettings.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResource.h"
#include "engine/resource/Resource.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace zek;
using zektest::ContentHarness;

namespace {

// Records which steps it went through and whether a bitmap reached upload.
class ProbeImage : public render::ImageResource {
public:
    using ImageResource::ImageResource;

    // Runs on the loader thread and keeps the base class's answer, so a test can tell a failed
    // decode from a resource that merely ended loaded.
    bool load() override
    {
        loadResult = ImageResource::load();
        return loadResult;
    }
    // Looks at the bitmap before handing on to the base class, so what is recorded is the state in
    // which the image reached the upload.
    void upload(resource::ResourceManager& manager, render::Renderer& renderer) override
    {
        hadBitmap = bitmap() != nullptr;
        if (bitmap()) {
            width = bitmap()->width();
            firstPixel = bitmap()->pixels()[0];
        }
        ImageResource::upload(manager, renderer);
    }
    void onReleased(resource::ResourceManager&) override { ++releases; }

    // Atomic because load() writes it on the loader thread. The plain members below are written in
    // upload() and onReleased(), outside that thread.
    std::atomic<bool> loadResult { false };
    bool hadBitmap = false;
    int width = 0;
    render::Pixel firstPixel;
    int releases = 0;
};

// A small picture with four different pixels. The first word, 0xFF0000FF, is read back as the
// pixel 0xFF, 0, 0, 0xFF, an opaque red.
std::vector<std::uint8_t> twoByTwo()
{
    return content::writeBmp(2, 2, { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu });
}

TEST(ResourceLoaderTest, ANullRequestChangesNothing)
{
    ContentHarness harness;
    harness.resources().request(nullptr);
    // A null request is neither counted as pending, which would keep the manager busy for good,
    // nor put in the cache.
    EXPECT_TRUE(harness.resources().isIdle());
    EXPECT_EQ(harness.resources().cacheSize(), 0u);
}

TEST(ResourceLoaderTest, AMissingImageEndsLoadedWithAnEmptyImage)
{
    ContentHarness harness;
    const auto image = harness.resources().loadImage("ui/missing.png");
    // The request counts as pending at once, and the cache answers it by path before anything has
    // been read.
    EXPECT_FALSE(harness.resources().isIdle());
    EXPECT_EQ(harness.resources().find("ui/missing.png"), image);
    ASSERT_TRUE(harness.loadAll());
    EXPECT_TRUE(image->isLoaded());
    // A missing file still gives an Image object, so users of the resource need not handle null;
    // the name 0 and the size 0 mark it as empty.
    ASSERT_NE(image->image(), nullptr);
    EXPECT_EQ(image->image()->name(), 0u);
    EXPECT_EQ(image->getMemorySize(), 0u);
}

TEST(ResourceLoaderTest, ImagesDecodeWithAndWithoutThePayloadStep)
{
    ContentHarness harness;
    harness.write("img/plain.bmp", twoByTwo());
    harness.write("img/tile.bin", content::encodePayload("tile", twoByTwo()));
    harness.write("img/caps.BIN", twoByTwo()); // not ".bin": decoded as it stands
    harness.write("img/short.bin", std::vector<std::uint8_t> { 0x42 });
    harness.write("img/forged.bin", twoByTwo()); // fails the check: decoded as read

    struct Case {
        const char* path;
        bool decodes;
    };
    // Only the single byte fails, being neither a payload nor a picture. The forged file fails the
    // payload check but is left as it was, and its bytes are a picture. The ending is compared
    // with its case, so ".BIN" skips the check.
    const Case cases[] = { { "img/plain.bmp", true }, { "img/tile.bin", true }, { "img/caps.BIN", true },
        { "img/short.bin", false }, { "img/forged.bin", true } };
    std::vector<std::shared_ptr<ProbeImage>> probes;
    for (const Case& c : cases) {
        probes.push_back(std::make_shared<ProbeImage>(c.path));
        harness.resources().request(probes.back());
    }
    ASSERT_TRUE(harness.loadAll());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        // Holds for the failed decode as well: loaded means that the steps are over, not that
        // there is a picture.
        EXPECT_TRUE(probes[i]->isLoaded());
        EXPECT_EQ(probes[i]->loadResult.load(), cases[i].decodes);
        EXPECT_EQ(probes[i]->hadBitmap, cases[i].decodes);
        if (cases[i].decodes) {
            EXPECT_EQ(probes[i]->width, 2);
            EXPECT_EQ(probes[i]->firstPixel, (render::Pixel { 0xFF, 0, 0, 0xFF }));
        }
        // The file bytes are gone once decoded.
        EXPECT_EQ(probes[i]->data(), nullptr);
        // The byte buffer itself still exists and is only emptied, also where decoding failed.
        EXPECT_TRUE(probes[i]->bytes()->empty());
    }
}

TEST(ResourceLoaderTest, GarbageCollectionReleasesOnlyWhatTheCacheAloneHolds)
{
    ContentHarness harness;
    harness.write("a.bmp", twoByTwo());
    auto kept = std::make_shared<ProbeImage>("a.bmp");
    // No such file is written; an image that ended empty is cached and collected like any other.
    auto dropped = std::make_shared<ProbeImage>("b.bmp");
    harness.resources().request(kept);
    harness.resources().request(dropped);
    // Kept only to recognise the object later. It does not own it, so it does not hold up the
    // collection.
    ProbeImage* droppedProbe = dropped.get();
    ASSERT_TRUE(harness.loadAll());
    EXPECT_EQ(harness.resources().cacheSize(), 2u);

    // Keep a raw view of the released one alive through a listener-free check.
    std::weak_ptr<ProbeImage> droppedWeak = dropped;
    // Stays -1 if the listener is never told, which sets that case apart from a count of 0, where
    // the listener would be told before onReleased.
    int releasesSeen = -1;
    struct Watch : resource::ResourceManager::Listener {
        int* seen;
        ProbeImage* probe;
        void onResourceReleased(resource::ResourceManager&, std::shared_ptr<resource::Resource> r) override
        {
            // Reading through the raw pointer is valid here, because r is the same object and
            // holds it during the call.
            if (r.get() == probe)
                *seen = probe->releases;
        }
    } watch;
    watch.seen = &releasesSeen;
    watch.probe = droppedProbe;
    harness.resources().addListener(&watch);
    // From here the cache has the only owning reference, since the weak pointer does not count.
    // The test's own reference to the other image is what keeps that one cached.
    dropped.reset();
    harness.step();
    harness.step();
    // The listener is a local that is destroyed before the harness, so it has to be taken off the
    // manager first.
    harness.resources().removeListener(&watch);
    EXPECT_EQ(releasesSeen, 1); // onReleased once, before the listeners
    EXPECT_TRUE(droppedWeak.expired());
    EXPECT_EQ(harness.resources().find("b.bmp"), nullptr);
    EXPECT_EQ(harness.resources().find("a.bmp"), kept);
    EXPECT_EQ(kept->releases, 0);
}

TEST(ResourceLoaderTest, ASecondRequestForAPathReplacesTheFirstInTheCache)
{
    ContentHarness harness;
    harness.write("same.bmp", twoByTwo());
    auto first = std::make_shared<ProbeImage>("same.bmp");
    auto second = std::make_shared<ProbeImage>("same.bmp");
    harness.resources().request(first);
    // The cache has one place per path, so the second request takes it. The first resource stays
    // in the queue all the same and is loaded too.
    harness.resources().request(second);
    EXPECT_EQ(harness.resources().find("same.bmp"), second);
    ASSERT_TRUE(harness.loadAll());
    EXPECT_TRUE(first->isLoaded());
    EXPECT_TRUE(second->isLoaded());
    // Releasing the older one leaves the newer one cached.
    harness.resources().release(first);
    EXPECT_EQ(harness.resources().find("same.bmp"), second);
}

TEST(ResourceLoaderTest, ListenersHearEveryUpload)
{
    ContentHarness harness;
    struct Counter : resource::ResourceManager::Listener {
        std::vector<std::string> loaded;
        void onResourceLoaded(resource::ResourceManager&, std::shared_ptr<resource::Resource> r) override
        {
            loaded.push_back(r->path());
        }
    } counter;
    pattern::Listener other; // not a resource listener: skipped
    harness.resources().addListener(&other);
    harness.resources().addListener(&counter);
    auto a = harness.resources().loadImage("x.png");
    auto b = harness.resources().loadImage("y.png");
    ASSERT_TRUE(harness.loadAll());
    harness.resources().removeListener(&counter);
    harness.resources().removeListener(&other);
    // Neither file exists, yet both are reported, in the order of their requests.
    EXPECT_EQ(counter.loaded, (std::vector<std::string> { "x.png", "y.png" }));
}

// A resource whose decoding takes 2 ms of a clock the test owns.
class TimedResource : public resource::Resource {
public:
    TimedResource(std::string path, std::atomic<std::int64_t>& clock)
        : Resource(std::move(path))
        , m_clock(clock)
    {
    }
    bool load() override
    {
        // With a gate set, the loader thread stops here until the test opens it. The entered flag
        // is raised before the wait, so the test can see that the loader is inside this call.
        if (gate) {
            entered = true;
            gate->wait();
        }
        // The clock moves only here, so the measured time depends on the number of decodes and not
        // on the speed of the machine.
        m_clock += 2;
        return true;
    }
    std::shared_future<void>* gate = nullptr;
    std::atomic<bool> entered { false };
    void onLoaded(resource::ResourceManager&) override { order.push_back(path()); }
    // Shared by all instances to record the order across them, so a test has to clear it before
    // use.
    static inline std::vector<std::string> order;

private:
    std::atomic<std::int64_t>& m_clock;
};

TEST(ResourceLoaderTest, TheLoaderPausesAfterEachFiveMillisecondsOfDecoding)
{
    std::atomic<std::int64_t> clock { 0 };
    std::atomic<int> pauses { 0 };
    resource::ResourceManager::Pacing pacing;
    pacing.now
        = [&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock.load())); };
    // Replaces the real sleep: it checks the requested length of 1 ms and counts, without moving
    // the clock.
    pacing.sleep = [&](std::chrono::milliseconds d) {
        EXPECT_EQ(d.count(), 1);
        ++pauses;
    };
    file::FileManager files(nullptr);
    TimedResource::order.clear();
    std::vector<std::shared_ptr<TimedResource>> resources;
    std::vector<std::string> expected;
    {
        // The inner block ends the manager before the counts are compared. The clock, the counters
        // and the file manager are declared outside it, because the manager uses them until then.
        resource::ResourceManager manager(&files, pacing);
        // The first resource holds the loader until the other 99 are queued,
        // so they make one batch of their own.
        std::promise<void> open;
        std::shared_future<void> gate = open.get_future().share();
        for (int i = 0; i < 100; ++i) {
            resources.push_back(std::make_shared<TimedResource>("r" + std::to_string(i), clock));
            expected.push_back(resources.back()->path());
            if (i == 0) {
                // Set before the request, because the loader may enter load() as soon as the
                // resource is queued.
                resources[0]->gate = &gate;
                manager.request(resources[0]);
                // Without this wait the loader might pick up the first resource together with
                // later ones, and the batches would differ from run to run.
                ASSERT_TRUE(qvtest::waitFor([&] { return resources[0]->entered.load(); }));
            } else {
                manager.request(resources.back());
            }
        }
        open.set_value();
        render::Renderer renderer(nullptr, zektest::nullGl());
        ASSERT_TRUE(zektest::settleResources(manager, nullptr, renderer));
    }
    // Every third decode of the 99 reaches 6 ms and pauses; the first alone took 2 ms.
    EXPECT_EQ(pauses.load(), 33);
    // The pauses and the split into batches leave the order of requests as it was.
    EXPECT_EQ(TimedResource::order, expected);
}

TEST(ResourceLoaderTest, RequestsFromTwoThreadsWhileTheLoaderRuns)
{
    ContentHarness harness;
    harness.write("shared.bmp", twoByTwo());
    // Each vector is filled by one thread only and read here after the joins, so neither needs a
    // lock of its own.
    std::vector<std::shared_ptr<render::ImageResource>> fromUpdate;
    std::vector<std::shared_ptr<render::ImageResource>> fromRender;
    std::mutex stepMutex; // the frame mutex: update and render steps never overlap
    std::thread update([&] {
        for (int i = 0; i < 50; ++i) {
            const std::lock_guard lock(stepMutex);
            fromUpdate.push_back(
                harness.resources().loadImage(i % 2 ? "shared.bmp" : "u" + std::to_string(i)));
            harness.resources().onUpdate(harness.context());
        }
    });
    std::thread render([&] {
        for (int i = 0; i < 50; ++i) {
            const std::lock_guard lock(stepMutex);
            fromRender.push_back(harness.resources().loadImage("r" + std::to_string(i)));
            // The answer is dropped; the call is there to read the cache while the loader and the
            // watcher use it.
            harness.resources().find("shared.bmp");
            harness.resources().draw(harness.renderer(), render::RenderParam());
        }
    });
    // The cache and the pending count are also read from a third thread.
    std::thread watcher([&] {
        // Takes no step mutex on purpose, so these three calls have to hold up against requests,
        // steps and the loader by the manager's own locking.
        for (int i = 0; i < 200; ++i) {
            harness.resources().find("shared.bmp");
            (void)harness.resources().isIdle();
            (void)harness.resources().cacheSize();
        }
    });
    // The threads must be done before loadAll, which runs steps on this thread without taking the
    // step mutex.
    update.join();
    render.join();
    watcher.join();
    ASSERT_TRUE(harness.loadAll());
    for (const auto& r : fromUpdate) {
        EXPECT_TRUE(r->isLoaded());
    }
    for (const auto& r : fromRender) {
        EXPECT_TRUE(r->isLoaded());
    }
}

// The manager's settings, not the defaults, check every ".bin" it loads.
TEST(ResourceLoaderTest, PayloadsAreCheckedWithTheSettingsTheManagerWasGiven)
{
    ContentHarness harness;
    const crypto::PayloadSettings own { crypto::test::testCipherTable(), "an own salt of 32 ASCII letters." };
    // Comes before the requests, since the loader may check a file soon after it is queued.
    harness.resources().setPayloadSettings(own);
    harness.write("img/own.bin", content::encodePayload("own", twoByTwo(), own));
    // Under the manager's settings this file fails the check. Its bytes are then taken as they
    // stand, but they are enciphered and no picture, so nothing is decoded.
    harness.write("img/default.bin", content::encodePayload("default", twoByTwo()));
    const auto ownImage = harness.resources().loadImage("img/own.bin");
    const auto defaultImage = harness.resources().loadImage("img/default.bin");
    ASSERT_TRUE(harness.loadAll());
    EXPECT_TRUE(ownImage->decoded());
    EXPECT_FALSE(defaultImage->decoded()) << "enciphered under other settings";
}

// Someone holds the resource manager past the context's finalize, which frees
// the file manager: later requests find no file instead of reading freed memory.
TEST(ResourceLoaderTest, AManagerHeldPastFinalizeReadsNoFreedFileManager)
{
    ContentHarness harness;
    harness.write("img/plain.bmp", twoByTwo());
    // This reference keeps the resource manager alive when the context lets go of it.
    const auto kept = harness.context()->resourceManagerPointer();
    harness.context()->finalize();
    EXPECT_EQ(kept->fileManager(), nullptr);
    // The file exists on disk and would decode, so the failed decode below shows that it was not
    // read through the old file manager.
    const auto image = kept->loadImage("img/plain.bmp");
    render::Renderer renderer(nullptr, zektest::nullGl());
    // The harness's context is finalized, so the test runs the update and render steps itself,
    // again and again, until the loader has handed the request back.
    ASSERT_TRUE(qvtest::waitFor([&] {
        kept->onUpdate(nullptr);
        kept->draw(renderer, render::RenderParam());
        return kept->isIdle();
    }));
    EXPECT_TRUE(image->isLoaded());
    EXPECT_FALSE(image->decoded());
}

TEST(ResourceLoaderTest, DestroyingTheManagerWithRequestsQueuedIsSafe)
{
    file::FileManager files(nullptr);
    std::vector<std::shared_ptr<render::ImageResource>> images;
    {
        // Destroyed at the end of the block with requests possibly still waiting, so its
        // destructor has to stop the loader first. The file manager outside the block outlives it.
        resource::ResourceManager manager(&files);
        for (int i = 0; i < 20; ++i) {
            images.push_back(manager.loadImage("none" + std::to_string(i)));
        }
    }
    // No update or render step ran, so no image can have reached the loaded state, and the test's
    // references to them are still valid after the manager is gone.
    for (const auto& image : images) {
        EXPECT_FALSE(image->isLoaded()); // never reached upload
    }
}

} // namespace
