/*
 * Tests a manager that loads and unloads sound data by id on its own file thread, reading the
 * bytes through providers. A request only queues work, so most tests send their requests, queue a
 * marker id behind them and look at the outcome once the marker is loaded. Small providers shape
 * the cases: fixed bytes, a size query that can be held up, and a read that ends early. The last
 * test exercises a counting event by itself, without a manager.
 */
#include "sound/SoundResourceManager.h"

#include "ThreadNames.h"
#include "WaitFor.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace vk::sound {
namespace {

// Serves fixed bytes per id; ids it does not know have size 0.
class MapProvider : public ISoundResourceProvider {
public:
    explicit MapProvider(std::map<std::string, std::string> files)
        : m_files(std::move(files))
    {
    }
    int getSize(const SoundResourceId& id) override
    {
        auto it = m_files.find(id.str());
        return it == m_files.end() ? 0 : static_cast<int>(it->second.size());
    }
    // Clamps the read to the bytes left after offset: for "click", offset 0 and length 4096 give
    // 5, and offset 5 gives 0. An unknown id makes at() throw, so callers must check getSize
    // first, and offset must not exceed the size or n turns negative.
    int readData(const SoundResourceId& id, int offset, unsigned char* buffer, int length) override
    {
        const std::string& bytes = m_files.at(id.str());
        const int n = std::min<int>(length, static_cast<int>(bytes.size()) - offset);
        std::copy(bytes.begin() + offset, bytes.begin() + offset + n, buffer);
        return n;
    }

private:
    std::map<std::string, std::string> m_files;
};

// Knows every id; getSize of "gate" blocks until opened.
class GateProvider : public ISoundResourceProvider {
public:
    int getSize(const SoundResourceId& id) override
    {
        if (id.str() == "gate") {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            // The wait releases the mutex, which lets waitEntered and open take it while the file
            // thread is held here. Both flags share one condition variable, so each wait tests its
            // own flag and ignores wake-ups meant for the other.
            m_changed.wait(lock, [this] { return m_open; });
        }
        return 4;
    }
    int readData(const SoundResourceId&, int, unsigned char* buffer, int length) override
    {
        std::fill(buffer, buffer + length, 'g');
        return length;
    }
    void waitEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// A provider that reports a size but then delivers less.
class ShortProvider : public ISoundResourceProvider {
public:
    int getSize(const SoundResourceId&) override { return 100; }
    int readData(const SoundResourceId&, int offset, unsigned char*, int) override
    {
        // Gives 10 of the promised 100 bytes, then 0 at every later offset, so a caller that keeps
        // reading never reaches the full size.
        return offset == 0 ? 10 : 0;
    }
};

// A null resource is not read, so a failed find shows up as a text mismatch rather than a crash.
std::string contentOf(const std::shared_ptr<SoundResource>& resource)
{
    return resource ? std::string(reinterpret_cast<const char*>(resource->data()), resource->size()) : "";
}

// Requests are processed in order: once a marker loads, everything before it ran.
void settle(SoundResourceManager& manager, const std::string& marker)
{
    // The marker must be known to a provider and not loaded yet. One that is already loaded would
    // pass the wait at once and prove nothing about the requests before it, which is why the tests
    // use a fresh marker for each call.
    manager.requestLoad(marker.c_str());
    ASSERT_TRUE(qvtest::waitFor([&] { return manager.isLoaded(marker.c_str()); })) << marker;
}

TEST(SoundResourceManager, LoadsAreCountedAgainstUnloads)
{
    SoundResourceManager manager;
    manager.addProvider(std::make_shared<MapProvider>(std::map<std::string, std::string> {
        { "se/click", "click" }, { "m1", "1" }, { "m2", "2" }, { "m3", "3" } }));
    manager.requestLoad("se/click");
    manager.requestLoad("se/click");
    // Two loads less one unload leave a count of 1, so the sound must still be there after m1. The
    // next unload brings the count to 0 and the data goes.
    manager.requestUnload("se/click");
    settle(manager, "m1");
    EXPECT_EQ(contentOf(manager.find("se/click")), "click");
    manager.requestUnload("se/click");
    settle(manager, "m2");
    EXPECT_FALSE(manager.isLoaded("se/click"));
    EXPECT_FALSE(manager.isLoaded("SE/CLICK")); // ids are case-sensitive
    // An unload without a load must do no harm: m3 can load only if the file thread carries on
    // after it.
    manager.requestUnload("never-loaded");
    settle(manager, "m3");
}

TEST(SoundResourceManager, AsksTheLastAddedProviderFirstAndSkipsEmptyOnes)
{
    SoundResourceManager manager;
    auto a = std::make_shared<MapProvider>(
        std::map<std::string, std::string> { { "both", "from A" }, { "only-a", "A" }, { "marker-a", "." } });
    auto b = std::make_shared<MapProvider>(
        std::map<std::string, std::string> { { "both", "from B" }, { "marker", "." } });
    manager.addProvider(nullptr); // the empty provider the game registers
    manager.addProvider(a);
    manager.addProvider(b);
    manager.requestLoad("both");
    manager.requestLoad("only-a"); // B answers size 0 for it: skipped
    manager.requestLoad("nobody");
    settle(manager, "marker");
    EXPECT_EQ(contentOf(manager.find("both")), "from B");
    EXPECT_EQ(contentOf(manager.find("only-a")), "A");
    EXPECT_FALSE(manager.isLoaded("nobody"));

    // No request is pending here, because the marker was the last one queued. The unload takes the
    // count of "both" to 0, so the load after it has to read again, now from A. The new marker is
    // one that A holds, since B is gone.
    manager.removeProvider(b);
    manager.requestUnload("both");
    manager.requestLoad("both");
    settle(manager, "marker-a");
    EXPECT_EQ(contentOf(manager.find("both")), "from A");
}

TEST(SoundResourceManager, AShortReadLeavesTheIdUnloaded)
{
    SoundResourceManager manager;
    manager.addProvider(std::make_shared<ShortProvider>());
    // Added last, so asked first: it answers 0 for "short", which then falls to the short
    // provider, and it serves the marker before the short provider can claim that id too.
    manager.addProvider(
        std::make_shared<MapProvider>(std::map<std::string, std::string> { { "marker", "." } }));
    manager.requestLoad("short");
    settle(manager, "marker");
    EXPECT_FALSE(manager.isLoaded("short"));
}

TEST(SoundResourceManager, TheRingHoldsAtMost1023PendingRequests)
{
    SoundResourceManager manager;
    auto gate = std::make_shared<GateProvider>();
    manager.addProvider(gate);
    // Holding the file thread inside this request keeps it from draining the ring during the loop
    // below. Otherwise the number of requests that fit would depend on timing.
    manager.requestLoad("gate");
    gate->waitEntered(); // the file thread now holds the gate request, the ring is empty
    for (int i = 0; i < SoundResourceManager::kRingSize; ++i)
        manager.requestLoad(("id" + std::to_string(i)).c_str());
    gate->open();
    ASSERT_TRUE(qvtest::waitFor([&] { return manager.isLoaded("id1022"); }));
    EXPECT_TRUE(manager.isLoaded("id0"));
    EXPECT_FALSE(manager.isLoaded("id1023")); // the 1024th pending request was dropped
    EXPECT_EQ(contentOf(manager.find("gate")), "gggg");
}

TEST(SoundResourceManager, FindRunsBesideTheFileThread)
{
    SoundResourceManager manager;
    auto bytes = std::string(4096, 'x');
    manager.addProvider(std::make_shared<SoundResourceProviderMemory>(bytes.data(), 4096, true));
    std::atomic<bool> done { false };
    // Looks up r7 over and over while the file thread adds and removes entries. The result is
    // ignored, since r7 is there only between its load at i = 7 and its unload at i = 12.
    std::thread reader([&] {
        while (!done.load())
            manager.find("r7");
    });
    for (int i = 0; i < 50; ++i) {
        manager.requestLoad(("r" + std::to_string(i)).c_str());
        // Unloads trail loads by five, so r45 to r49 stay loaded at the end. The first five name
        // r-5 to r-1, which were never loaded.
        manager.requestUnload(("r" + std::to_string(i - 5)).c_str());
    }
    // Must not be an ASSERT: returning here would destroy a joinable std::thread, which ends the
    // program.
    EXPECT_TRUE(qvtest::waitFor([&] { return manager.isLoaded("r49"); }));
    done.store(true);
    reader.join();
}

TEST(SoundResourceManager, StopIsPolledAndTheThreadIsNamed)
{
    auto manager = std::make_unique<SoundResourceManager>();
    EXPECT_TRUE(qvtest::waitFor([] { return vktest::countThreadsNamed("vkmedia_file") == 1; }));
    // The first call only asks the thread to end and answers 0; the caller repeats it until it
    // answers 1.
    EXPECT_EQ(manager->stop(), 0);
    EXPECT_TRUE(qvtest::waitFor([&] { return manager->stop() == 1; }));
    manager.reset();
    // Checked without a wait, so the thread has to be gone by the time the destructor returns.
    EXPECT_EQ(vktest::countThreadsNamed("vkmedia_file"), 0);
}

TEST(CountingEvent, EachPostReleasesOneWait)
{
    util::CountingEvent event;
    // Posts made before anyone waits are kept and counted, so two posts let two waits through.
    event.post();
    event.post();
    event.wait();
    event.wait(); // both taken without blocking
    std::atomic<int> woken { 0 };
    std::thread a([&] {
        event.wait();
        ++woken;
    });
    std::thread b([&] {
        event.wait();
        ++woken;
    });
    // One post for two waiters: the count reaches 1, and the other thread needs the second post
    // before both joins can return.
    event.post();
    EXPECT_TRUE(qvtest::waitFor([&] { return woken.load() == 1; }));
    event.post();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

} // namespace
} // namespace vk::sound
